#pragma once

#include <stdexcept>

namespace platform {

// A skeleton document that cannot be read; the message names the file and the place in it.
class SkeletonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
