/*
 * Keeps each target's actions in a reusable slot and steps them from a per-frame scheduler timer.
 * order_ lists the slots in stepping order and free_ those ready for another target. addAction()
 * claims a slot; the remove calls stop actions and then offer the slot to drop(), which frees it
 * at once outside a frame, while dropEmpty() does so when update() ends. Starting, stepping or
 * stopping an action can call back into the manager and move slots_, so slots are held by index,
 * not by pointer, across those calls.
 */
#include "platform/actions/ActionManager.h"

#include <algorithm>
#include <utility>

#include "platform/scene/Node.h"
#include "platform/scene/SceneError.h"

namespace platform {

ActionManager::~ActionManager() {
    // The timer's callback captures this, so it must not outlive the manager.
    if (timer_) Scheduler::shared().unschedule(timer_);
}

void ActionManager::ensureScheduled() {
    // The scheduler may have been reset since (tests, the soft restart): schedule again then.
    Scheduler& scheduler = Scheduler::shared();
    if (timer_ && scheduler.isScheduled(timer_)) return;
    timer_ = scheduler.schedule([this](double dt) { update(dt); }, 0);
}

const ActionManager::Element* ActionManager::find(const Node* target) const {
    if (!target || target->actionSlot_ == 0) return nullptr;
    const std::size_t slot = target->actionSlot_ - 1;
    // A slot the node kept from another manager, or one given to another target since, is not its.
    if (slot >= slots_.size() || slots_[slot].target != target) return nullptr;
    return &slots_[slot];
}

ActionManager::Element* ActionManager::find(const Node* target) {
    return const_cast<Element*>(std::as_const(*this).find(target));
}

// The paused argument counts only for a target without actions; one that already has some keeps
// its state.
void ActionManager::addAction(const ActionPtr& action, Node* target, bool paused) {
    // Both checks come before a slot is claimed, so these throws leave the manager unchanged.
    if (!action || !target) throw SceneError("addAction: the action or its target is null");
    if (action->isRunning()) throw SceneError("addAction: the action is already running; run a clone");
    Element* element = find(target);
    if (!element) {
        std::size_t slot = slots_.size();
        if (free_.empty()) {
            slots_.emplace_back();
        } else {
            slot = free_.back();
            free_.pop_back();
        }
        element = &slots_[slot];
        element->target = target;
        // Empty for a node that no shared_ptr owns: update() still steps its actions but cannot
        // keep it alive.
        element->keep = target->weak_from_this();
        element->paused = paused;
        element->position = order_.size();
        order_.push_back(slot);
        // Stored one higher than the index: slot 0 becomes 1, since 0 means the node has no slot.
        target->actionSlot_ = slot + 1;
    } else if (element->actions.empty()) {
        // Emptied earlier in this frame: it starts again as a new target would.
        element->keep = target->weak_from_this();
        element->paused = paused;
    }
    element->actions.push_back(action);
    // element is not used from here on: starting may add other actions, and growing slots_ would
    // leave the pointer dangling.
    action->startWithTarget(target);
    ensureScheduled();
}

void ActionManager::removeAt(std::size_t slot, std::size_t index) {
    auto& actions = slots_[slot].actions;
    // The copy keeps the action alive through stop(). It is erased first, so code run by the stop
    // no longer finds it in the list.
    const ActionPtr action = actions[index];
    actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(index));
    if (action->isRunning()) action->stop();
}

void ActionManager::stopAll(std::size_t slot) {
    // Stopping may add actions anywhere, which moves slots_: the element is looked up again.
    std::vector<ActionPtr> actions;
    // With the list taken out, a stop that adds or removes actions on this target cannot disturb
    // the loop below.
    actions.swap(slots_[slot].actions);
    for (const ActionPtr& action : actions) {
        if (action->isRunning()) action->stop();
    }
    actions.clear();
    // The slot keeps its buffer for its next target, unless a stop gave it new actions.
    if (slots_[slot].actions.empty()) slots_[slot].actions.swap(actions);
}

void ActionManager::removeAction(const Action* action) {
    if (!action) return;
    const Element* element = find(action->getOriginalTarget());
    if (!element) return;
    // The index stays valid if the stop makes slots_ grow; element would not.
    const auto slot = static_cast<std::size_t>(element - slots_.data());
    const auto& actions = element->actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions[i].get() == action) {
            removeAt(slot, i);
            // The loop must end here, as the stop may have changed the list being walked.
            break;
        }
    }
    drop(slot);
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    const Element* element = find(target);
    if (!element) return;
    const auto slot = static_cast<std::size_t>(element - slots_.data());
    const auto& actions = element->actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Only the first action with this tag goes; a second one needs another call.
        if (actions[i]->getTag() == tag) {
            removeAt(slot, i);
            break;
        }
    }
    drop(slot);
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    clearTarget(target, false);
}

void ActionManager::removeDestroyedTarget(const Node* target) {
    clearTarget(target, true);
}

void ActionManager::clearTarget(const Node* target, bool destroyed) {
    const Element* element = find(target);
    if (!element) return;
    const auto slot = static_cast<std::size_t>(element - slots_.data());
    stopAll(slot);
    if (destroyed) {
        // Whatever a stop started on the dying node goes too: nothing may step it later.
        stopAll(slot);
        // With a null target, release() does not write to the dying node and update() skips the
        // slot.
        slots_[slot].target = nullptr;
        slots_[slot].keep.reset();
    }
    drop(slot);  // during a frame the empty slot waits for the frame's end
}

void ActionManager::removeAllActions() {
    // Works on a snapshot, because drop() may compact order_ between two stops.
    std::vector<std::size_t> slots;
    slots.reserve(order_.size());
    for (const std::size_t slot : order_) {
        if (slot != kNone) slots.push_back(slot);
    }
    for (const std::size_t slot : slots) {
        // Stopping an earlier target's actions may have emptied this slot already.
        if (slots_[slot].actions.empty()) continue;
        stopAll(slot);
        drop(slot);
    }
}

void ActionManager::drop(std::size_t slot) {
    // A position of kNone means the slot is already free; releasing it again would list it in
    // free_ twice.
    if (updating_ || !slots_[slot].actions.empty() || slots_[slot].position == kNone) return;
    release(slot);
    // Compacts once half the entries are holes: with 4 targets the first drop leaves 1 hole (2 <
    // 4), the second makes 2 (4 >= 4) and order_ shrinks to 2.
    if (holes_ * 2 >= order_.size()) compact();
}

void ActionManager::release(std::size_t slot) {
    Element& element = slots_[slot];
    // Cleared only while the node still names this slot, as its number may have been replaced
    // since.
    if (element.target && element.target->actionSlot_ == slot + 1) element.target->actionSlot_ = 0;
    element.target = nullptr;
    element.keep.reset();
    element.paused = false;
    order_[element.position] = kNone;
    element.position = kNone;
    ++holes_;
    free_.push_back(slot);
}

void ActionManager::compact() {
    std::size_t kept = 0;
    for (const std::size_t slot : order_) {
        if (slot == kNone) continue;
        slots_[slot].position = kept;
        // Writing in place is possible because kept never passes the entry being read: {2, kNone,
        // 0} becomes {2, 0}, and slot 0 moves from position 2 to 1.
        order_[kept++] = slot;
    }
    order_.resize(kept);
    holes_ = 0;
}

void ActionManager::dropEmpty() {
    if (updating_) return;
    for (const std::size_t slot : order_) {
        // release() only overwrites entries of order_ with kNone, so the loop over it stays valid;
        // compacting has to wait until after it.
        if (slot != kNone && slots_[slot].actions.empty()) release(slot);
    }
    if (holes_) compact();
}

ActionPtr ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = find(target);
    if (!element) return nullptr;
    for (const ActionPtr& action : element->actions) {
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    return element ? element->actions.size() : 0;
}

// Actions of paused targets are counted too.
std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const std::size_t slot : order_) {
        if (slot != kNone) n += slots_[slot].actions.size();
    }
    return n;
}

void ActionManager::pauseTarget(const Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const Element* element = find(target);
    return element && element->paused;
}

void ActionManager::update(double dt) {
    // A count, not a flag: when an action calls update() again, only the outermost call frees
    // slots.
    ++updating_;
    // What is added during the frame starts next frame; no slot is freed or reused until its end.
    const std::size_t count = order_.size();
    std::vector<ActionPtr> actions;
    for (std::size_t position = 0; position < count; ++position) {
        const std::size_t slot = order_[position];
        if (slot == kNone) continue;
        std::shared_ptr<Node> keep;
        {
            const Element& element = slots_[slot];
            if (element.paused || element.actions.empty() || !element.target) continue;
            // Keeps the node alive while its actions run, even when one of them removes it.
            keep = element.keep.lock();
            // The loop runs over a copy, since a step may change the target's list or move slots_.
            actions = element.actions;
        }
        for (const ActionPtr& action : actions) {
            // Read again for each action: one that pauses its own target holds back the rest of
            // this frame.
            if (slots_[slot].paused) break;
            if (!action->isRunning()) continue;  // stopped by an earlier one this frame
            const auto& list = slots_[slot].actions;
            // An action removed and then started on another target is running again, but no longer
            // belongs to this list.
            if (std::find(list.begin(), list.end(), action) == list.end()) continue;
            action->step(dt);
            if (action->isRunning() && action->isDone()) {
                action->stop();
                auto& live = slots_[slot].actions;
                // Searched only after the stop, which may have changed the list or moved slots_.
                const auto at = std::find(live.begin(), live.end(), action);
                if (at != live.end()) live.erase(at);
            }
        }
    }
    --updating_;
    dropEmpty();
}

}  // namespace platform
