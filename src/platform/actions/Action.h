#pragma once

#include <memory>

namespace platform {

class Node;

// Something that changes a node over time. The action manager steps a running action once per
// frame on scheduler time; `update` receives the progress, 0 to 1. The target is a plain pointer:
// a node stops its actions before it can be freed, and the manager keeps the node alive while it
// steps one of them.
class Action : public std::enable_shared_from_this<Action> {
public:
    static constexpr int INVALID_TAG = -1;

    virtual ~Action() = default;

    // A fresh copy, not started (an action runs on one node at a time).
    virtual std::shared_ptr<Action> clone() const = 0;
    virtual void startWithTarget(Node* target);
    // Ends the action; the target is forgotten.
    virtual void stop();
    virtual bool isDone() const { return true; }
    // One frame of `dt` seconds of scheduler time.
    virtual void step(double dt) { (void)dt; }
    // The state at progress `t` (0 to 1).
    virtual void update(double t) { (void)t; }

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // Started and not yet stopped.
    bool isRunning() const { return target_ != nullptr; }

protected:
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = INVALID_TAG;
};

using ActionPtr = std::shared_ptr<Action>;

}  // namespace platform
