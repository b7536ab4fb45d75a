#pragma once

namespace platform {

// What a layer above the platform keeps on a node. The node owns it and frees it with itself; the
// platform never looks inside.
class NodeExtension {
public:
    NodeExtension() = default;
    NodeExtension(const NodeExtension&) = delete;
    NodeExtension& operator=(const NodeExtension&) = delete;
    virtual ~NodeExtension();
};

}  // namespace platform
