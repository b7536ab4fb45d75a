#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/Events.h"
#include "platform/Scheduler.h"

namespace qz {

// The error value of an asynchronous step. Nothing and false mean success; any other value (true,
// a server's message code, a text) is the error.
class AsyncError {
public:
    AsyncError() = default;
    template <class T>
    requires(!std::same_as<std::decay_t<T>, AsyncError> && std::constructible_from<Json, T>) AsyncError(T&& value)
        : value_(std::forward<T>(value)) {  // NOLINT: implicit on purpose
        if (value_.is_boolean() && !value_.template get<bool>()) value_ = nullptr;
    }

    // True when this is an error.
    explicit operator bool() const { return !value_.is_null(); }
    // The error as given; null on success.
    const Json& value() const { return value_; }

private:
    Json value_;
};

// A thunk starts some work and calls its callback once, with the error value first and then its
// results.
using ThunkCallback = std::function<void(const AsyncError& error, const Args& values)>;
using Thunk = std::function<void(ThunkCallback done)>;
// What `parallel` reports on success: entry i holds the values of thunk i.
using Results = std::vector<Args>;

// Starts every thunk at once, in list order, and reports once: the first error, or success with
// one value, the Results in thunk order. An empty list succeeds at once.
Thunk parallel(std::vector<Thunk> thunks);

// A function of (its arguments, a callback) turned into a maker of thunks: thunkify(f)(args) is a
// thunk that calls f with args and a callback that forwards only its first report. Throws
// qz::Error "function required" for an empty function.
using ThunkFn = std::function<void(const Args& args, ThunkCallback done)>;
std::function<Thunk(Args)> thunkify(ThunkFn function);

// A one-shot callback on the shared scheduler after `seconds` (scheduler time).
platform::ScheduleId wait(double seconds, std::function<void()> callback);
// The thunk form: reports success with no values after `seconds`.
Thunk wait(double seconds);
// waitWithNode(node, seconds, callback), the delay action on a node: lib/NodeHelpers.h.

}  // namespace qz
