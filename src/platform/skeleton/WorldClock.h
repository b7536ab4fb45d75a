#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Scheduler.h"

namespace platform {

class Armature;

// The one clock of every armature on the stage. It holds them weakly (a freed armature drops
// out) and advances them in the order they were added. Ticking on the scheduler, it moves by
// scheduler time, so the global time scale applies.
class WorldClock {
public:
    static WorldClock& shared();

    // Adding twice keeps one entry. Armatures added during an advance move from the next one.
    void add(const std::shared_ptr<Armature>& armature);
    void remove(const Armature* armature);
    bool contains(const Armature* armature) const { return index_.count(armature) != 0; }
    std::size_t size() const { return index_.size(); }

    // Advances every armature by `dt` seconds, unless the clock is stopped.
    void advanceTime(double dt);
    // A stopped clock moves nothing; armatures added meanwhile wait with the others.
    void stop() { playing_ = false; }
    void play() { playing_ = true; }
    bool isPlaying() const { return playing_; }

    // One per-frame callback of the shared scheduler that advances the clock by the frame's
    // scheduler time; starting again replaces the earlier one, so there is never more than one.
    void startTicking();
    void stopTicking();
    bool isTicking() const;

    // Forgets every armature and the ticking, and plays again (tests; the soft restart).
    void reset();

private:
    void compact();

    std::vector<std::weak_ptr<Armature>> entries_;
    std::vector<const Armature*> keys_;  // in step with entries_, null once removed
    std::unordered_map<const Armature*, std::size_t> index_;
    bool playing_ = true;
    ScheduleId tick_ = 0;
};

}  // namespace platform
