#pragma once

#include <memory>
#include <string>

#include "platform/scene/Node.h"

namespace platform {

// The node in a layout where another layout document is embedded; the embedded document's root
// is its child.
class SubDocumentNode : public Node {
public:
    static std::shared_ptr<SubDocumentNode> create(const std::string& file, const std::string& controllerName);
    const char* kindName() const override { return "SubDocument"; }

    // The path the layout names ("ccb/views/Chain.ccbi").
    const std::string& getFile() const { return file_; }
    // The controller name of the embedded document.
    const std::string& getControllerName() const { return controllerName_; }

private:
    std::string file_;
    std::string controllerName_;
};

}  // namespace platform
