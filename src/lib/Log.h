#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "lib/BaseClass.h"

namespace qz {

// One value for the printf-style formatter: nothing, a boolean, a whole number, a real or a text.
using FormatValue = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string>;

template <class T>
FormatValue toFormatValue(const T& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, FormatValue>) {
        return value;
    } else if constexpr (std::is_same_v<V, bool>) {
        return value;
    } else if constexpr (std::is_same_v<V, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_integral_v<V>) {
        return static_cast<std::uint64_t>(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_same_v<V, Json>) {
        if (value.is_null()) return std::monostate{};
        if (value.is_boolean()) return value.template get<bool>();
        if (value.is_number_unsigned()) return value.template get<std::uint64_t>();
        if (value.is_number_integer()) return value.template get<std::int64_t>();
        if (value.is_number_float()) return value.template get<double>();
        if (value.is_string()) return value.template get<std::string>();
        return value.dump();
    } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
        return std::monostate{};
    } else if constexpr (std::is_same_v<std::remove_cv_t<T>, const char*> ||
                         std::is_same_v<std::remove_cv_t<T>, char*>) {
        if (!value) return std::monostate{};
        return std::string(value);
    } else {
        static_assert(std::is_convertible_v<const T&, std::string_view>, "no format conversion for this type");
        return std::string(std::string_view(value));
    }
}

// printf-style formatting that checks its format against its values instead of trusting it: the
// conversions %d %i %s %f %g %x %c and %% with the flags "-+ #0", a width and a precision of up to
// two digits each. %d %i %x %c take whole numbers (a real only when it has no fraction), %f %g take
// numbers, %s takes anything. A bad conversion, a value of the wrong kind, or too many or too few
// values throws qz::Error; a format that comes from data is therefore safe to pass.
std::string formatValues(std::string_view format, std::span<const FormatValue> values);

template <class... A>
std::string format(std::string_view fmt, const A&... values) {
    const std::vector<FormatValue> list{toFormatValue(values)...};
    return formatValues(fmt, list);
}

// The text of a number as the client shows it: whole numbers bare, reals in their shortest form
// that reads back the same ("%.14g").
std::string numberText(double value);
// The text form of a value as `log` and %s show it: "nil" for nothing.
std::string toText(const FormatValue& value);

// Log lines: no levels, every call prints on the console.
void printLine(const std::string& line);  // one line as it stands

// "[TAG] text", the tag in upper case.
template <class... A>
void printLog(std::string_view tag, std::string_view fmt, const A&... values) {
    std::string line = "[";
    for (char c : tag) line.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    line += "] ";
    line += qz::format(fmt, values...);
    printLine(line);
}

void printTraceback(int skipFrames);

// printLog under "ERR", then the stack from the caller on.
template <class... A>
void printError(std::string_view fmt, const A&... values) {
    printLog("ERR", fmt, values...);
    printTraceback(2);
}

template <class... A>
void printInfo(std::string_view fmt, const A&... values) {
    printLog("INFO", fmt, values...);
}

// Timing marks on the wall clock: debug_timeEnd prints "label :  12.345 ms" and forgets the mark;
// an unknown label prints nothing.
void debug_time(const std::string& label);
void debug_timeEnd(const std::string& label);

}  // namespace qz
