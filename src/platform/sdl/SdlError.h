#pragma once

#include <stdexcept>

namespace platform {

// SDL, its companions or the display failed in a way the caller has to hear about.
class SdlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
