#pragma once

#include <stdexcept>

namespace platform {

// A layout document that cannot be read or built; the message names the file (and the node).
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
