#include "platform/actions/ActionManager.h"

#include <algorithm>

#include "platform/scene/Node.h"
#include "platform/scene/SceneError.h"

namespace platform {

ActionManager::~ActionManager() {
    if (timer_) Scheduler::shared().unschedule(timer_);
}

void ActionManager::ensureScheduled() {
    // The scheduler may have been reset since (tests, the soft restart): schedule again then.
    Scheduler& scheduler = Scheduler::shared();
    if (timer_ && scheduler.isScheduled(timer_)) return;
    timer_ = scheduler.schedule([this](double dt) { update(dt); }, 0);
}

void ActionManager::addAction(const ActionPtr& action, Node* target, bool paused) {
    if (!action || !target) throw SceneError("addAction: the action or its target is null");
    if (action->isRunning()) throw SceneError("addAction: the action is already running; run a clone");
    auto& element = byTarget_[target];
    if (!element) {
        element = std::make_shared<Element>();
        element->target = target;
        element->keep = target->weak_from_this();
        element->paused = paused;
        order_.push_back(element);
    } else if (element->actions.empty()) {
        // A leftover of a node freed during this frame may share the address.
        element->keep = target->weak_from_this();
        element->paused = paused;
    }
    element->actions.push_back(action);
    action->startWithTarget(target);
    ensureScheduled();
}

void ActionManager::removeAt(Element& element, std::size_t index) {
    const ActionPtr action = element.actions[index];
    element.actions.erase(element.actions.begin() + static_cast<std::ptrdiff_t>(index));
    if (action->isRunning()) action->stop();
}

void ActionManager::removeAction(const Action* action) {
    if (!action) return;
    const auto found = byTarget_.find(action->getOriginalTarget());
    if (found == byTarget_.end()) return;
    const auto element = found->second;  // the map entry may go
    auto& actions = element->actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions[i].get() == action) {
            removeAt(*element, i);
            break;
        }
    }
    drop(element);
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    const auto found = byTarget_.find(target);
    if (found == byTarget_.end()) return;
    const auto element = found->second;
    auto& actions = element->actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions[i]->getTag() == tag) {
            removeAt(*element, i);
            break;
        }
    }
    drop(element);
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    const auto found = byTarget_.find(target);
    if (found == byTarget_.end()) return;
    const auto element = found->second;
    auto actions = std::move(element->actions);
    element->actions.clear();
    for (const ActionPtr& action : actions) {
        if (action->isRunning()) action->stop();
    }
    drop(element);
}

void ActionManager::removeAllActions() {
    std::vector<const Node*> targets;
    targets.reserve(order_.size());
    for (const auto& element : order_) targets.push_back(element->target);
    for (const Node* target : targets) removeAllActionsFromTarget(target);
}

void ActionManager::drop(const std::shared_ptr<Element>& element) {
    if (updating_) return;  // the frame compacts when it is done
    if (!element->actions.empty() || element->dropped) return;
    const auto found = byTarget_.find(element->target);
    if (found != byTarget_.end() && found->second == element) byTarget_.erase(found);
    element->dropped = true;
    if (++dropped_ * 2 < order_.size()) return;
    std::erase_if(order_, [](const auto& e) { return e->dropped; });
    dropped_ = 0;
}

void ActionManager::dropEmpty() {
    if (updating_) return;
    std::erase_if(order_, [this](const auto& element) {
        if (!element->actions.empty()) return false;
        const auto found = byTarget_.find(element->target);
        if (found != byTarget_.end() && found->second == element) byTarget_.erase(found);
        return true;
    });
    dropped_ = 0;
}

ActionPtr ActionManager::getActionByTag(int tag, const Node* target) const {
    const auto found = byTarget_.find(target);
    if (found == byTarget_.end()) return nullptr;
    for (const ActionPtr& action : found->second->actions) {
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const auto found = byTarget_.find(target);
    return found == byTarget_.end() ? 0 : found->second->actions.size();
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const auto& element : order_) n += element->actions.size();
    return n;
}

void ActionManager::pauseTarget(const Node* target) {
    const auto found = byTarget_.find(target);
    if (found != byTarget_.end()) found->second->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    const auto found = byTarget_.find(target);
    if (found != byTarget_.end()) found->second->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const auto found = byTarget_.find(target);
    return found != byTarget_.end() && found->second->paused;
}

void ActionManager::update(double dt) {
    ++updating_;
    const auto elements = order_;  // what is added during the frame starts next frame
    std::vector<ActionPtr> actions;
    for (const auto& element : elements) {
        if (element->paused || element->actions.empty()) continue;
        // Keeps the node alive while its actions run, even when one of them removes it.
        const std::shared_ptr<Node> keep = element->keep.lock();
        actions = element->actions;
        for (const ActionPtr& action : actions) {
            if (element->paused) break;
            if (!action->isRunning()) continue;  // stopped by an earlier one this frame
            const auto& list = element->actions;
            if (std::find(list.begin(), list.end(), action) == list.end()) continue;
            action->step(dt);
            if (action->isRunning() && action->isDone()) {
                action->stop();
                auto& live = element->actions;
                const auto at = std::find(live.begin(), live.end(), action);
                if (at != live.end()) live.erase(at);
            }
        }
    }
    --updating_;
    dropEmpty();
}

}  // namespace platform
