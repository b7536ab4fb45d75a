#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/Error.h"
#include "platform/scene/Node.h"

// The framework helpers that know the scene graph.
namespace qz {

// True for nothing; for a platform object, true once its native part was freed (a handle that
// expired); false for any other value.
inline bool isnull(std::nullptr_t) {
    return true;
}
inline bool isnull(const Json& value) {
    return value.is_null();
}
template <class T>
bool isnull(const std::weak_ptr<T>& handle) {
    return handle.expired();
}
template <class T>
bool isnull(const std::shared_ptr<T>& object) {
    return !object;
}
template <class T>
bool isnull(const std::optional<T>& value) {
    return !value.has_value();
}

// Where imgExist found the image.
struct ImageFound {
    bool exists = false;
    std::string where;  // "texturecache" or "file"
};
// True and "texturecache" when the texture cache holds the path, else true and "file" when the
// file is on the search path; throws Error "image not exist:" + path otherwise.
ImageFound imgExist(const std::string& path);

// Runs a delay-then-call action on the node (0 s counts as 0.01 s): it pauses with the node and a
// node cleaned up before the delay ends never calls back. The callback is owned by the node, so it
// must not hold the node strongly. Returns the action.
platform::ActionPtr waitWithNode(const platform::NodePtr& node, double seconds, std::function<void()> callback);

}  // namespace qz
