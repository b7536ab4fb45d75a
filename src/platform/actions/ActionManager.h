#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Scheduler.h"
#include "platform/actions/Action.h"

namespace platform {

class Node;

// Steps the running actions once per frame on scheduler time (it keeps a per-frame timer on the
// shared scheduler, so the global time scale applies). Actions of a paused target wait. Targets
// are stepped in the order they got their first action, actions in the order they were added.
class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target. An action already running somewhere throws SceneError.
    void addAction(const ActionPtr& action, Node* target, bool paused);
    void removeAction(const Action* action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    // The target's destructor: stops its actions and never reads the node again.
    void removeDestroyedTarget(const Node* target);
    ActionPtr getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    bool isTargetPaused(const Node* target) const;

    // One frame of `dt` seconds of scheduler time.
    void update(double dt);
    // Puts the manager's timer on the shared scheduler again if a reset dropped it while actions
    // were running (the director checks each frame).
    void ensureScheduled();

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // A target with actions. It lives in slots_ and the node keeps its slot (Node::actionSlot_),
    // so that finding a target reads no map and dropping one frees nothing.
    struct Element {
        Node* target = nullptr;  // null: a free slot, or a node destroyed during a frame
        std::weak_ptr<Node> keep;
        std::vector<ActionPtr> actions;
        std::size_t position = kNone;  // in order_
        bool paused = false;
    };
    Element* find(const Node* target);
    const Element* find(const Node* target) const;
    void removeAt(std::size_t slot, std::size_t index);
    void stopAll(std::size_t slot);
    // Stops the target's actions; a destroyed target's slot also forgets the node at once.
    void clearTarget(const Node* target, bool destroyed);
    // Frees the slot of an element that ran out of actions. During a frame the slot waits for the
    // frame's end, so that a slot being stepped is never handed to another target.
    void drop(std::size_t slot);
    void release(std::size_t slot);
    // Frees every slot without actions and compacts order_ (the end of a frame).
    void dropEmpty();
    void compact();

    std::vector<Element> slots_;
    std::vector<std::size_t> free_;
    std::vector<std::size_t> order_;  // slots in the order of their first action; kNone: a hole
    std::size_t holes_ = 0;
    ScheduleId timer_ = 0;
    int updating_ = 0;
};

}  // namespace platform
