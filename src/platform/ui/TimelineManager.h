#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/scene/Node.h"

namespace platform {

// The timelines of one loaded layout document: its controller name, its outlets (two parallel
// lists) and its named sequences, which it plays as actions on the document's nodes. It holds the
// nodes weakly: the document's tree owns them.
class TimelineManager {
public:
    // Every timeline action carries this tag, so a new sequence stops the running one.
    static constexpr int kActionTag = 0x71AE;

    struct Keyframe {
        double time = 0;
        Json value;
        std::string easing = "linear";  // linear, in, out, inout, backin, backout, sineout, instant
        double rate = 2;                // the power of in, out and inout
    };
    struct Track {
        NodeHandle target;
        std::string property;  // position, scale, rotation, opacity, color, visible
        std::vector<Keyframe> keyframes;
    };
    struct CallbackKey {
        double time = 0;
        std::string name;  // "1:name": aimed at the document root
    };
    struct Sequence {
        std::string name;
        double duration = 0;
        std::vector<Track> tracks;
        std::vector<CallbackKey> callbacks;
    };

    TimelineManager(std::string controllerName, std::string documentFile);

    const std::string& getDocumentControllerName() const { return controllerName_; }
    const std::string& getDocumentFile() const { return documentFile_; }

    void setRootNode(const NodePtr& root) { root_ = root; }
    NodePtr getRootNode() const { return root_.lock(); }

    void addOutlet(const std::string& name, const NodePtr& node);
    const std::vector<std::string>& getDocumentOutletNames() const { return outletNames_; }
    // In step with the names; a node freed since reads as null.
    std::vector<NodePtr> getDocumentOutletNodes() const;

    void addSequence(Sequence sequence);
    const std::vector<Sequence>& getSequences() const { return sequences_; }
    bool hasSequence(const std::string& name) const;
    void setAutoPlaySequenceName(const std::string& name) { autoPlay_ = name; }
    const std::string& getAutoPlaySequenceName() const { return autoPlay_; }

    // Stops the running sequence and plays the named one from its start; false (and nothing runs)
    // for a name the document has not got.
    bool runAnimationsForSequenceNamed(const std::string& name);
    const std::string& getRunningSequenceName() const { return running_; }

    // The action of the keyframe callbacks of that name ("1:name"); a later one replaces it. A
    // callback keyframe without an action does nothing.
    void setCallFunc(const std::string& name, std::function<void()> action);
    bool hasCallFunc(const std::string& name) const { return callFuncs_.count(name) != 0; }

private:
    void stopRunning();

    std::string controllerName_;
    std::string documentFile_;
    NodeHandle root_;
    std::vector<std::string> outletNames_;
    std::vector<NodeHandle> outletNodes_;
    std::vector<Sequence> sequences_;
    std::string autoPlay_;
    std::string running_;
    std::vector<NodeHandle> animated_;
    std::map<std::string, std::function<void()>> callFuncs_;
    // Expires with the manager, so a pending callback action never reaches a freed one.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace platform
