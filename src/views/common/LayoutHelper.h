#pragma once

#include "platform/scene/Label.h"
#include "platform/scene/Node.h"

namespace qz {

class LayoutHelper {
public:
    // Stacks the children in child order from the top; the container becomes as high as they are.
    static void reLayoutTop2Down(platform::Node& container);
    // Wraps a label wider than maxWidth into as many lines as its unwrapped width needs. A width
    // that is not above 0 is a qz::Error.
    static void labelDimensions(platform::Label& label, double maxWidth);
};

}  // namespace qz
