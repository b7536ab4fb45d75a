#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

using ScheduleId = std::uint64_t;

// The frame scheduler: per-frame updates, interval and one-shot callbacks, all on scheduler time,
// which is real frame time times the global time scale. Callbacks run under the error guard.
class Scheduler {
public:
    using Callback = std::function<void(double dt)>;

    static Scheduler& shared();

    // Runs `callback` every frame (interval 0) or each time `interval` seconds have passed. The
    // owner, when given, is what pauseOwner/resumeOwner/unscheduleOwner act on.
    ScheduleId schedule(Callback callback, double interval = 0, const void* owner = nullptr);
    // Runs `callback` once, on the first frame at which `delay` seconds have passed.
    ScheduleId scheduleOnce(Callback callback, double delay, const void* owner = nullptr);
    // One per-frame update per owner, run before the timers, lowest priority first.
    void scheduleUpdate(const void* owner, Callback callback, int priority = 0);
    void unscheduleUpdate(const void* owner);

    void unschedule(ScheduleId id);
    bool isScheduled(ScheduleId id) const;
    void unscheduleOwner(const void* owner);  // its timers and its update
    void pauseOwner(const void* owner);
    void resumeOwner(const void* owner);
    bool isOwnerPaused(const void* owner) const;

    void setTimeScale(double scale) { timeScale_ = scale; }
    double timeScale() const { return timeScale_; }

    // One frame: `dt` seconds of real time pass, dt times the time scale of scheduler time.
    void update(double dt);
    double elapsed() const { return elapsed_; }  // scheduler time since the start (or reset)
    std::size_t size() const;                      // timers and updates still scheduled

    // Forgets every callback and restores the time scale (tests; the soft restart).
    void reset();

private:
    struct Entry {
        ScheduleId id = 0;
        Callback callback;
        double interval = 0;
        double elapsed = 0;
        const void* owner = nullptr;
        bool once = false;
        bool cancelled = false;
    };
    struct Update {
        const void* owner = nullptr;
        Callback callback;
        int priority = 0;
        std::uint64_t order = 0;
        bool cancelled = false;
    };

    ScheduleId add(Callback callback, double interval, const void* owner, bool once);

    std::vector<std::shared_ptr<Entry>> entries_;
    std::unordered_map<ScheduleId, std::shared_ptr<Entry>> byId_;
    std::vector<std::shared_ptr<Update>> updates_;  // kept sorted by (priority, order)
    std::unordered_set<const void*> paused_;
    ScheduleId nextId_ = 1;
    std::uint64_t nextOrder_ = 1;
    double timeScale_ = 1.0;
    double elapsed_ = 0;
};

}  // namespace platform
