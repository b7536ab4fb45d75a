#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/scene/Node.h"
#include "platform/ui/TimelineManager.h"

namespace platform {

// Reads layout documents (JSON of the "qz-layout" format, see docs/layout-format.md) into node
// trees. Reading gives the root with every embedded document already built inside it, and the
// list of documents read, the document first and then the embedded ones depth first, each with
// its timeline manager.
class LayoutReader {
public:
    static constexpr const char* kFormat = "qz-layout";
    static constexpr int kVersion = 1;
    static constexpr int kMaxDepth = 128;  // node nesting, embedded documents included

    // `file` is found through the search paths (an absolute path is taken as it is). Any fault
    // (missing file, content that is not a layout document, an unknown kind, a duplicate outlet, a
    // missing embedded document, a bad property) throws LayoutError naming the file and the node.
    // The document's sequence marked autoPlay starts on every document read.
    NodePtr readNodeGraphFromFile(const std::string& file);

    // One entry per document read, in step: the document's root and its manager.
    std::vector<NodePtr> getNodesWithAnimationManagers() const;
    const std::vector<std::shared_ptr<TimelineManager>>& getAnimationManagers() const { return managers_; }

    // With a sink, faults are collected there instead of thrown, reading goes on past them and no
    // sequence starts (what the validator uses).
    void setProblemSink(std::vector<std::string>* sink) { problems_ = sink; }

private:
    struct Document {
        std::string file;
        std::shared_ptr<TimelineManager> manager;
        std::map<std::string, NodeHandle> targets;  // outlets and ids, for the tracks
        std::map<std::string, bool> outlets;
    };

    NodePtr readDocument(const std::string& file, int depth);
    NodePtr buildNode(const Json& j, Document& doc, const std::string& path, int depth);
    void readSequences(const Json& list, Document& doc);
    void fail(const std::string& message);

    std::vector<std::string>* problems_ = nullptr;
    std::vector<std::string> openFiles_;
    std::vector<NodeHandle> roots_;
    std::vector<std::shared_ptr<TimelineManager>> managers_;
};

}  // namespace platform
