#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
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
    struct Element {
        Node* target = nullptr;
        std::weak_ptr<Node> keep;
        std::vector<ActionPtr> actions;
        bool paused = false;
        bool dropped = false;  // out of byTarget_, still in order_ until it is compacted
    };
    void removeAt(Element& element, std::size_t index);
    // Forgets the target of an element that ran out of actions: one map erase, and order_ is
    // compacted once the dropped elements are half of it, so that each removal costs O(1).
    void drop(const std::shared_ptr<Element>& element);
    // Forgets every element without actions (the end of a frame).
    void dropEmpty();

    std::vector<std::shared_ptr<Element>> order_;
    std::size_t dropped_ = 0;
    std::unordered_map<const Node*, std::shared_ptr<Element>> byTarget_;
    ScheduleId timer_ = 0;
    int updating_ = 0;
};

}  // namespace platform
