#pragma once

#include <stdexcept>

namespace platform {

// A misuse of the scene graph (a node added twice, a non-finite anchor point, ...).
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
