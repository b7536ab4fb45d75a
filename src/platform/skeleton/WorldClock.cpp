#include "platform/skeleton/WorldClock.h"

#include "platform/skeleton/Armature.h"

namespace platform {

WorldClock& WorldClock::shared() {
    // Never destroyed: armatures held by other statics leave it as they go, at exit too.
    static WorldClock* clock = new WorldClock;
    return *clock;
}

void WorldClock::add(const std::shared_ptr<Armature>& armature) {
    if (!armature) return;
    if (const auto it = index_.find(armature.get()); it != index_.end()) {
        if (!entries_[it->second].expired()) return;
        // A freed armature's address, taken by a new one.
        entries_[it->second] = armature;
        return;
    }
    index_[armature.get()] = entries_.size();
    entries_.push_back(armature);
    keys_.push_back(armature.get());
}

void WorldClock::remove(const Armature* armature) {
    const auto it = index_.find(armature);
    if (it == index_.end()) return;
    entries_[it->second].reset();
    keys_[it->second] = nullptr;
    index_.erase(it);
}

void WorldClock::compact() {
    // Also drops the armatures freed without a remove (their key may be reused by a new one).
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (keys_[i] && entries_[i].expired()) {
            index_.erase(keys_[i]);
            keys_[i] = nullptr;
        }
        if (!keys_[i]) continue;
        if (out != i) {
            entries_[out] = std::move(entries_[i]);
            keys_[out] = keys_[i];
            index_[keys_[out]] = out;
        }
        ++out;
    }
    entries_.resize(out);
    keys_.resize(out);
}

void WorldClock::advanceTime(double dt) {
    if (!playing_) return;
    compact();
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
        if (auto armature = entries_[i].lock()) armature->advance(dt);
    }
}

void WorldClock::startTicking() {
    stopTicking();
    tick_ = Scheduler::shared().schedule([this](double dt) { advanceTime(dt); });
}

void WorldClock::stopTicking() {
    if (tick_ != 0) Scheduler::shared().unschedule(tick_);
    tick_ = 0;
}

bool WorldClock::isTicking() const {
    return tick_ != 0 && Scheduler::shared().isScheduled(tick_);
}

void WorldClock::reset() {
    stopTicking();
    entries_.clear();
    keys_.clear();
    index_.clear();
    playing_ = true;
}

}  // namespace platform
