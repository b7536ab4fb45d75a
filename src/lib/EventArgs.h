#pragma once

#include <any>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/Error.h"

namespace qz {

// The arguments of an event, after the emitter.
using Args = std::vector<std::any>;

namespace eventargs {

// Where an argument sits, so that an error can name it.
struct Where {
    std::string_view event;  // empty when the reader did not say
    std::size_t index;
    std::string_view name;  // empty when the argument has none
};

[[noreturn]] void fail(const Where& where, const std::string& problem);
const std::any& at(const Args& args, const Where& where);
long long readSigned(const std::any& value, const Where& where, long long lo, long long hi);
unsigned long long readUnsigned(const std::any& value, const Where& where, unsigned long long hi);
double readReal(const std::any& value, const Where& where);
bool readBool(const std::any& value, const Where& where);
std::string readText(const std::any& value, const Where& where);
Json readJson(const std::any& value, const Where& where);

}  // namespace eventargs

// The argument at `index` read as a T, so that emitter and listener need not agree on one C++
// type: every integer and floating type and a JSON number read as any number type (a real is
// cut toward zero into an integer; a value the type cannot hold is refused), JSON texts and
// booleans as std::string and bool, and Json takes a number, text or boolean of any of those
// forms. A text is never read as a number, nor a number as a text. Any other T must be held
// exactly, and is handed out by reference. A missing argument or one that cannot be read throws
// an Error naming the event and the argument (its index, and `name` when given).
template <class T>
decltype(auto) arg(const Args& args, std::size_t index, std::string_view event = {}, std::string_view name = {}) {
    const eventargs::Where where{event, index, name};
    const std::any& value = eventargs::at(args, where);
    if constexpr (std::is_same_v<T, bool>) {
        return eventargs::readBool(value, where);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<T>(
            eventargs::readSigned(value, where, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(eventargs::readUnsigned(value, where, std::numeric_limits<T>::max()));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(eventargs::readReal(value, where));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return eventargs::readText(value, where);
    } else if constexpr (std::is_same_v<T, Json>) {
        return eventargs::readJson(value, where);
    } else {
        const T* held = std::any_cast<T>(&value);
        if (!held) eventargs::fail(where, "holds another type than the one read");
        return *held;  // decltype(auto): a reference to the held value
    }
}

// Calls `use` with the argument as a JSON value: the held value itself when it is one (a reply is
// not copied for each reader), else what arg<Json> converts.
template <class F>
decltype(auto) withJsonArg(const Args& args, std::size_t index, F&& use) {
    if (index < args.size())
        if (const Json* held = std::any_cast<Json>(&args[index])) return use(*held);
    return use(arg<Json>(args, index));
}

}  // namespace qz
