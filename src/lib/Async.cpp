/*
 * Builds callback-style steps that do nothing until called: a group started together, a wrapped
 * function and a timer. Each run of a group or of a wrapped function makes its own bookkeeping, so
 * the same thunk can be started again. Callbacks may be empty, in which case the work still runs
 * and its outcome is dropped.
 */
#include "lib/Async.h"

#include <memory>

namespace qz {

Thunk parallel(std::vector<Thunk> thunks) {
    for (const auto& thunk : thunks) {
        // Empty entries are rejected while the group is built, before any work starts.
        if (!thunk) throw Error("function required");
    }
    return [thunks = std::move(thunks)](ThunkCallback done) {
        if (thunks.empty()) {
            if (done) done(AsyncError(), Args{Results{}});
            return;
        }
        struct State {
            std::size_t left;
            bool over = false;
            Results results;
            std::vector<bool> reported;
            ThunkCallback done;
        };
        // The callbacks share this state, which keeps it alive after the call returns while thunks
        // are still pending.
        auto state = std::make_shared<State>();
        state->left = thunks.size();
        state->results.resize(thunks.size());
        state->reported.assign(thunks.size(), false);
        state->done = std::move(done);
        const auto report = [](State& s, const AsyncError& error, Args values) {
            // Set before the callback runs, so a report arriving from inside it is ignored.
            s.over = true;
            ThunkCallback callback = std::move(s.done);
            if (callback) callback(error, values);
        };
        // A thunk may report before its call returns, so the count is complete beforehand: three
        // thunks take it 3, 2, 1, 0. An early error does not end this loop; later thunks still
        // start, and their reports are dropped.
        for (std::size_t i = 0; i < thunks.size(); ++i) {
            thunks[i]([state, i, report](const AsyncError& error, const Args& values) {
                // A thunk that reports twice counts once: it must not finish the whole early.
                if (state->over || state->reported[i]) return;
                state->reported[i] = true;
                if (error) {
                    report(*state, error, {});
                    return;
                }
                state->results[i] = values;
                if (--state->left == 0) report(*state, AsyncError(), Args{std::move(state->results)});
            });
        }
    };
}

std::function<Thunk(Args)> thunkify(ThunkFn function) {
    if (!function) throw Error("function required");
    return [function = std::move(function)](Args args) -> Thunk {
        return [function, args = std::move(args)](ThunkCallback done) {
            // Copies of the callback share this flag, so a second report through another copy is
            // dropped too.
            auto called = std::make_shared<bool>(false);
            function(args, [called, done = std::move(done)](const AsyncError& error, const Args& values) {
                if (*called) return;
                *called = true;
                if (done) done(error, values);
            });
        };
    };
}

platform::ScheduleId wait(double seconds, std::function<void()> callback) {
    return platform::Scheduler::shared().scheduleOnce(
        [callback = std::move(callback)](double) {
            if (callback) callback();
        },
        seconds);
}

Thunk wait(double seconds) {
    return [seconds](ThunkCallback done) {
        wait(seconds, [done = std::move(done)] {
            if (done) done(AsyncError(), {});
        });
    };
}

}  // namespace qz
