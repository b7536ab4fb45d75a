/*
 * Builds a node that records which layout document it embeds and that document's controller name.
 */
#include "platform/ui/SubDocumentNode.h"

namespace platform {

std::shared_ptr<SubDocumentNode> SubDocumentNode::create(const std::string& file, const std::string& controllerName) {
    auto node = Node::make<SubDocumentNode>();
    node->file_ = file;
    node->controllerName_ = controllerName;
    return node;
}

}  // namespace platform
