/*
 * Runs callbacks from update(): first the per-owner updates by priority, then the timers in the
 * order they were added. Both are held by shared pointer, so a frame walking a copy of a list
 * still sees the cancelled flag set on the same object. Removal therefore marks an object as well
 * as erasing it. Timers sit in both entries_ and byId_, which have to change together, and pausing
 * is looked up by owner as each callback comes up.
 */
#include "platform/Scheduler.h"

#include <algorithm>

#include "platform/ErrorGuard.h"

namespace platform {

Scheduler& Scheduler::shared() {
    static Scheduler scheduler;
    return scheduler;
}

ScheduleId Scheduler::add(Callback callback, double interval, const void* owner, bool once) {
    auto entry = std::make_shared<Entry>();
    entry->id = nextId_++;
    entry->callback = std::move(callback);
    // A negative interval or delay counts as 0, so the timer is due on the first frame that
    // reaches it.
    entry->interval = std::max(0.0, interval);
    entry->owner = owner;
    entry->once = once;
    entries_.push_back(entry);
    byId_.emplace(entry->id, entry);
    return entry->id;
}

ScheduleId Scheduler::schedule(Callback callback, double interval, const void* owner) {
    return add(std::move(callback), interval, owner, false);
}

ScheduleId Scheduler::scheduleOnce(Callback callback, double delay, const void* owner) {
    return add(std::move(callback), delay, owner, true);
}

void Scheduler::scheduleUpdate(const void* owner, Callback callback, int priority) {
    // Replacing an update gives it a new order number, so it moves behind others of equal
    // priority.
    unscheduleUpdate(owner);
    auto update = std::make_shared<Update>(Update{owner, std::move(callback), priority, nextOrder_++, false});
    // Finds the place after equal priorities: with 0, 0, 5 in the list, a new 0 goes in at index
    // 2, before the 5.
    const auto at = std::upper_bound(updates_.begin(), updates_.end(), update, [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
    updates_.insert(at, update);
}

void Scheduler::unscheduleUpdate(const void* owner) {
    // Marked first: a frame that is walking a copy of the list skips it.
    for (auto& update : updates_) {
        if (update->owner == owner) update->cancelled = true;
    }
    std::erase_if(updates_, [owner](const auto& update) { return update->owner == owner; });
}

void Scheduler::unschedule(ScheduleId id) {
    const auto found = byId_.find(id);
    if (found == byId_.end()) return;
    found->second->cancelled = true;
    byId_.erase(found);
    std::erase_if(entries_, [id](const auto& entry) { return entry->id == id; });
}

bool Scheduler::isScheduled(ScheduleId id) const { return byId_.count(id) != 0; }

void Scheduler::unscheduleOwner(const void* owner) {
    // Null means no owner; without this check every timer added without one would be cancelled.
    if (!owner) return;
    for (auto& entry : entries_) {
        if (entry->owner == owner) {
            entry->cancelled = true;
            byId_.erase(entry->id);
        }
    }
    std::erase_if(entries_, [owner](const auto& entry) { return entry->owner == owner; });
    unscheduleUpdate(owner);
    // Drops the pause too, so a later object at the same address does not start out paused.
    paused_.erase(owner);
}

void Scheduler::pauseOwner(const void* owner) {
    if (owner) paused_.insert(owner);
}

void Scheduler::resumeOwner(const void* owner) { paused_.erase(owner); }

bool Scheduler::isOwnerPaused(const void* owner) const { return owner && paused_.count(owner) != 0; }

void Scheduler::update(double realDt) {
    // With a time scale of 0, timers of interval 0 still fire, and are given 0.
    const double dt = realDt * timeScale_;
    elapsed_ += dt;

    // Walk copies: callbacks may schedule and unschedule freely. What they add runs next frame.
    const auto updates = updates_;
    for (const auto& update : updates) {
        if (update->cancelled || isOwnerPaused(update->owner)) continue;
        guard("scheduler", [&] { update->callback(dt); });
    }

    const auto entries = entries_;
    for (const auto& entry : entries) {
        // A paused timer gathers no time, so it goes on from where it stopped.
        if (entry->cancelled || isOwnerPaused(entry->owner)) continue;
        entry->elapsed += dt;
        if (entry->elapsed < entry->interval) continue;
        const double fired = entry->elapsed;
        if (entry->once) {
            unschedule(entry->id);  // before the call, so the callback sees itself gone
        } else {
            // The overshoot is not carried over: with interval 1.2 and frames of 0.5 it fires at
            // 1.5, passes 1.5 to the callback and starts again from 0.
            entry->elapsed = 0;
        }
        guard("scheduler", [&] { entry->callback(fired); });
    }
}

std::size_t Scheduler::size() const { return entries_.size() + updates_.size(); }

void Scheduler::reset() {
    // Marked before clearing, so a frame in progress skips the callbacks it has not reached. The
    // id counter is not reset, which keeps an old id from matching a new timer.
    for (auto& entry : entries_) entry->cancelled = true;
    for (auto& update : updates_) update->cancelled = true;
    entries_.clear();
    byId_.clear();
    updates_.clear();
    paused_.clear();
    timeScale_ = 1.0;
    elapsed_ = 0;
}

}  // namespace platform
