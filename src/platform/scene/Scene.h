#pragma once

#include "platform/scene/Node.h"

namespace platform {

// The root of what the director shows: window-sized, placed by its lower left corner.
class Scene : public Node {
public:
    static std::shared_ptr<Scene> create();
    Scene();
    const char* kindName() const override { return "Scene"; }
};

using ScenePtr = std::shared_ptr<Scene>;

}  // namespace platform
