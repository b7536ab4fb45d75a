#pragma once

#include "platform/scene/Node.h"

namespace platform {

// A window-sized node placed by its lower left corner.
class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();
    Layer();
    const char* kindName() const override { return "Layer"; }
};

}  // namespace platform
