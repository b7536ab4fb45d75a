/*
 * Switches the grey filter of a node, or of a whole subtree, and records the state in the node's
 * fields, where isGray reads it back.
 */
#include "views/common/ColorUtil.h"

namespace qz {

namespace {

void setGray(platform::Node& node, bool on) {
    node.setGreyAlone(on);
    node.fields()["_isGray"] = on;
}

void setGrays(platform::Node& node, bool on) {
    setGray(node, on);
    for (const auto& child : node.getChildren()) setGrays(*child, on);
}

}  // namespace

void ColorUtil::addGray(platform::Node& node) {
    setGray(node, true);
}

void ColorUtil::removeGray(platform::Node& node) {
    setGray(node, false);
}

void ColorUtil::addGrays(platform::Node& node) {
    setGrays(node, true);
}

void ColorUtil::removeGrays(platform::Node& node) {
    setGrays(node, false);
}

bool ColorUtil::isGray(const platform::Node& node) {
    // A node that was never touched has no flag, and a flag that is not a boolean counts as not
    // grey.
    const auto& fields = node.fields();
    if (!fields.is_object()) return false;
    auto it = fields.find("_isGray");
    return it != fields.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace qz
