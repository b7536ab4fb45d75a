#pragma once

#include "platform/scene/Node.h"

namespace qz {

// The disabled look: a node drawn through the grey filter, and back. Each node it touches carries
// `_isGray` in its fields, so screens can ask whether it is grey.
class ColorUtil {
public:
    // The node alone: its children keep their own look.
    static void addGray(platform::Node& node);
    static void removeGray(platform::Node& node);
    // The node and every node beneath it, whatever its kind.
    static void addGrays(platform::Node& node);
    static void removeGrays(platform::Node& node);
    static bool isGray(const platform::Node& node);
};

}  // namespace qz
