#pragma once

#include <cmath>
#include <functional>
#include <random>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/BaseClass.h"
#include "lib/Log.h"
#include "lib/Module.h"
#include "platform/ErrorGuard.h"

namespace qz {

// ---- logging members ----

// The text form of one value as `log` shows it.
template <class T>
std::string logText(const T& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_base_of_v<BaseClass, V>) {
        return value.toString();
    } else if constexpr (std::is_pointer_v<V> &&
                         std::is_base_of_v<BaseClass, std::remove_cv_t<std::remove_pointer_t<V>>>) {
        return value ? value->toString() : "nil";
    } else if constexpr (std::is_same_v<V, std::nullopt_t>) {
        return "nil";
    } else if constexpr (std::is_same_v<V, Json>) {
        return value.is_object() || value.is_array() ? value.dump() : toText(toFormatValue(value));
    } else {
        return toText(toFormatValue(value));
    }
}

// All values on one line, separated by tabs as the console's print separates them.
template <class... A>
void log(const A&... values) {
    std::string line;
    bool first = true;
    ((line += (first ? "" : "\t") + logText(values), first = false), ...);
    (void)first;
    printLine(line);
}

// A readable dump of a value under a label: records one member a line, indented by "|  " a level.
void dir(const Json& value, const std::string& label = "Value");

// When the condition holds, logs a stack traceback headed by the message, then the values.
template <class... A>
void logDebuggingIf(bool condition, const std::string& message, const A&... values) {
    if (!condition) return;
    log(message + "\n" + platform::stackTraceback(2), values...);
}

// The do-nothing callback: fits any callback that returns nothing, and logs that it ran.
struct EmptyFn {
    template <class... A>
    void operator()(A&&...) const {
        log("It's empty function.");
    }
};
inline constexpr EmptyFn emptyfn{};

// ---- numbers and time ----

// No kind: the value rounded down, as a number. Kind "%": a percentage text (from a fraction, or
// from an attribute entry {type, value}; an entry that is not a fraction comes back as its bare
// value); kind "/": a time in milliseconds as the local date "%Y/%m/%d"; any other kind: null.
Json numberFmt(const Json& value);
Json numberFmt(const Json& value, std::string_view kind);

// "%.2d:%.2d:%.2d" of whole hours (not wrapped at 24), minutes and seconds.
std::string formatDate(double seconds);

// Halves round up, negative numbers included: round(-2.5) is -2.
inline double round(double x) {
    return std::floor(x + 0.5);
}

// A 1-based cycle: 1..b for whole a from 1 on, a multiple of b gives b, 0 gives 0.
double lmod(double a, double b);

// A uniform random real in [a, b).
double random_in(double a, double b);
// The generator random_in draws from; the library set-up seeds it.
std::mt19937_64& randomEngine();

inline constexpr double degree = 180.0 / std::numbers::pi;

// A counter: each call adds `step` and returns the new value (the first call gives start + step).
std::function<double()> auto_increment(double start = 1, double step = 1);

// ---- records, functions and texts ----

// Copies every field of `source` onto `target` when the source is a record; returns the target.
Json& apply(Json& target, const Json& source);
Module& apply(Module& target, const Json& source);

// One callable that calls the given ones in order with the same arguments and stops after the first
// that returns false. It returns nothing.
template <class... F>
auto wrap(F... functions) {
    return [... functions = std::move(functions)](auto&&... args) {
        bool goOn = true;
        (
            [&](auto& f) {
                if (!goOn) return;
                if constexpr (std::is_same_v<decltype(f(args...)), bool>) {
                    goOn = f(args...);
                } else {
                    f(args...);
                }
            }(functions),
            ...);
    };
}

// True for a list that is not empty.
inline bool isArray(const Json& value) {
    return value.is_array() && !value.empty();
}

// The pieces of `text` between occurrences of `separator` (plain text, not a pattern). A final empty
// piece is dropped, so an empty text gives no piece; other empty pieces stay.
std::vector<std::string> split(std::string_view text, std::string_view separator);

template <class F>
auto splitAndMap(std::string_view text, std::string_view separator, F&& function) {
    using R = std::decay_t<std::invoke_result_t<F&, const std::string&>>;
    std::vector<R> out;
    for (const auto& piece : split(text, separator)) out.push_back(function(piece));
    return out;
}

// `text` with every match of the (ECMAScript) pattern replaced by `replacement`, taken literally.
// A bad pattern throws qz::Error.
std::string replaceStr(const std::string& text, const std::string& pattern, const std::string& replacement);

// The path without a final "." followed by letters or digits.
std::string removesuffix(const std::string& path);

// ---- resources ----

// `name` + ".png", after checking that the file is on the search path; throws qz::Error
// "image not exist:" + the path otherwise.
std::string imgFullpath(const std::string& name);
// isnull, imgExist and waitWithNode, which need the scene graph: lib/NodeHelpers.h.

// ---- HTTP ----

// GET with a 10 s time-out. The callback gets true and null for any status but 200 (a time-out
// included) and for a body that is not JSON, else false and the document. Only the address without
// its query is logged.
using HttpJsonCallback = std::function<void(bool error, const Json& document)>;
void httpGetJson(const std::string& url, HttpJsonCallback callback);

}  // namespace qz
