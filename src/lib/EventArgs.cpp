/*
 * Converts the loosely typed values of an event's argument list into the type a listener asks for,
 * or throws an Error saying which argument is unfit and why. A read starts by fetching the element
 * by index, then hands it to the reader for the wanted kind. Numbers first pass through one tagged
 * form, so range checks need not know which C++ or JSON type the emitter used. Nothing is shared
 * or kept between calls: a reader depends on its arguments alone.
 */
#include "lib/EventArgs.h"

#include <cmath>
#include <optional>
#include <typeinfo>

namespace qz::eventargs {

namespace {

// A number as it was held: whole numbers stay exact, whatever their width.
struct Number {
    // Tells which of the three fields below holds the value; the other two stay zero and mean
    // nothing.
    enum class Kind { Signed, Unsigned, Real };
    Kind kind = Kind::Signed;
    long long whole = 0;
    unsigned long long positive = 0;
    double real = 0;
};

template <class N>
Number numberFrom(N n) {
    Number out;
    if constexpr (std::is_floating_point_v<N>) {
        out.kind = Number::Kind::Real;
        out.real = static_cast<double>(n);
    } else if constexpr (std::is_signed_v<N>) {
        out.whole = n;
    } else {
        out.kind = Number::Kind::Unsigned;
        out.positive = n;
    }
    return out;
}

// The character types are left out: a char is more often a letter than a count.
template <class... N>
std::optional<Number> heldAs(const std::any& value) {
    // The fold tries each N by exact type and converts nothing, so a held type outside the list
    // leaves this empty. That is why long and long long are both listed even where they have the
    // same width.
    std::optional<Number> out;
    ((!out && value.type() == typeid(N) ? void(out = numberFrom(*std::any_cast<N>(&value))) : void()), ...);
    return out;
}

std::optional<Number> numberOf(const std::any& value) {
    if (auto n = heldAs<int, long, long long, short, unsigned, unsigned long, unsigned long long, unsigned short, float,
                        double>(value)) {
        return n;
    }
    if (const Json* json = std::any_cast<Json>(&value)) {
        // Must come before the integer test, which is also true for unsigned JSON numbers: a value
        // above the long long maximum would otherwise be read as signed and change.
        if (json->is_number_unsigned()) return numberFrom(json->get<unsigned long long>());
        if (json->is_number_integer()) return numberFrom(json->get<long long>());
        if (json->is_number_float()) return numberFrom(json->get<double>());
    }
    return std::nullopt;
}

std::optional<std::string> textOf(const std::any& value) {
    if (const auto* s = std::any_cast<std::string>(&value)) return *s;
    if (const auto* s = std::any_cast<std::string_view>(&value)) return std::string(*s);
    // A string literal put into a std::any is held as const char*. A null pointer counts as no
    // text, since a std::string cannot be built from it.
    if (const auto* s = std::any_cast<const char*>(&value); s && *s) return std::string(*s);
    if (const Json* json = std::any_cast<Json>(&value); json && json->is_string()) return json->get<std::string>();
    return std::nullopt;
}

std::optional<bool> boolOf(const std::any& value) {
    if (const bool* b = std::any_cast<bool>(&value)) return *b;
    if (const Json* json = std::any_cast<Json>(&value); json && json->is_boolean()) return json->get<bool>();
    return std::nullopt;
}

// What a value holds, in words, for an error.
std::string describe(const std::any& value) {
    if (!value.has_value()) return "nothing";
    // Comes before the plain checks, because textOf, boolOf and numberOf accept JSON values too
    // and the message would lose the word JSON.
    if (const Json* json = std::any_cast<Json>(&value)) {
        if (json->is_string()) return "a JSON text";
        if (json->is_null()) return "JSON null";
        return std::string("a JSON ") + json->type_name();
    }
    if (textOf(value)) return "a text";
    if (boolOf(value)) return "a boolean";
    if (numberOf(value)) return "a number";
    return "a value of another type";
}

std::string shown(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Signed:
            return std::to_string(n.whole);
        case Number::Kind::Unsigned:
            return std::to_string(n.positive);
        case Number::Kind::Real:
            break;
    }
    // dump() writes the short form, 2.5 rather than the 2.500000 of std::to_string, but would
    // write null for NaN or an infinity, hence the separate words.
    return std::isfinite(n.real) ? Json(n.real).dump() : std::string("a number that is not finite");
}

Number requireNumber(const std::any& value, const Where& where) {
    auto n = numberOf(value);
    if (!n) fail(where, "is " + describe(value) + " where a number is read");
    return *n;
}

[[noreturn]] void outOfRange(const Number& n, const Where& where) {
    fail(where, "is " + shown(n) + ", which the number type read cannot hold");
}

}  // namespace

// The problem text continues the sentence begun here: index 1 with the name uid and no event gives
// "event argument 1 (uid) is missing". Indexes count from 0.
void fail(const Where& where, const std::string& problem) {
    std::string text = where.event.empty()
                           ? "event argument " + std::to_string(where.index)
                           : "event \"" + std::string(where.event) + "\": argument " + std::to_string(where.index);
    if (!where.name.empty()) text += " (" + std::string(where.name) + ")";
    throw Error(text + " " + problem);
}

// The reference points into args, so it is valid only while that vector lives unchanged.
const std::any& at(const Args& args, const Where& where) {
    if (where.index >= args.size()) fail(where, "is missing");
    return args[where.index];
}

// lo and hi must be the limits of one signed type, as the real branch derives its upper bound from
// lo. For -128 and 127, 127.9 is cut to 127 and -128.9 to -128, while 128.0 is refused.
long long readSigned(const std::any& value, const Where& where, long long lo, long long hi) {
    const Number n = requireNumber(value, where);
    switch (n.kind) {
        case Number::Kind::Signed:
            if (n.whole < lo || n.whole > hi) outOfRange(n, where);
            return n.whole;
        case Number::Kind::Unsigned:
            if (n.positive > static_cast<unsigned long long>(hi)) outOfRange(n, where);
            return static_cast<long long>(n.positive);
        case Number::Kind::Real:
            break;
    }
    // lo is minus a power of two, so -lo is exact as a double and is the first value too big.
    const double cut = std::trunc(n.real);
    // Comparing with hi would fail for 64 bits: as a double it rounds up to 2^63, which would then
    // pass and overflow the cast. lo is converted before it is negated because its negation does
    // not fit in a long long.
    if (!std::isfinite(cut) || cut < static_cast<double>(lo) || cut >= -static_cast<double>(lo)) outOfRange(n, where);
    return static_cast<long long>(cut);
}

unsigned long long readUnsigned(const std::any& value, const Where& where, unsigned long long hi) {
    const Number n = requireNumber(value, where);
    switch (n.kind) {
        case Number::Kind::Signed:
            // The sign is tested before the cast, which would turn -1 into the largest unsigned
            // value.
            if (n.whole < 0 || static_cast<unsigned long long>(n.whole) > hi) outOfRange(n, where);
            return static_cast<unsigned long long>(n.whole);
        case Number::Kind::Unsigned:
            if (n.positive > hi) outOfRange(n, where);
            return n.positive;
        case Number::Kind::Real:
            break;
    }
    // hi + 1 is a power of two: exact as a double, and the first value too big.
    const double cut = std::trunc(n.real);
    // With hi = 255 the first refused value is 256.0. For 64 bits hi already rounds to 2^64 and
    // adding 1 changes nothing. A value such as -0.5 is cut to minus zero, passes and gives 0.
    if (!std::isfinite(cut) || cut < 0 || cut >= static_cast<double>(hi) + 1.0) outOfRange(n, where);
    return static_cast<unsigned long long>(cut);
}

// No range check here: whole numbers beyond 2^53 may be rounded, and NaN or an infinity is passed
// on.
double readReal(const std::any& value, const Where& where) {
    const Number n = requireNumber(value, where);
    switch (n.kind) {
        case Number::Kind::Signed:
            return static_cast<double>(n.whole);
        case Number::Kind::Unsigned:
            return static_cast<double>(n.positive);
        case Number::Kind::Real:
            break;
    }
    return n.real;
}

// Numbers are not taken as truth values: a held 0 or 1 throws.
bool readBool(const std::any& value, const Where& where) {
    const auto b = boolOf(value);
    if (!b) fail(where, "is " + describe(value) + " where a boolean is read");
    return *b;
}

std::string readText(const std::any& value, const Where& where) {
    auto text = textOf(value);
    if (!text) fail(where, "is " + describe(value) + " where a text is read");
    // Moves the optional's own string out; returning *text plainly would copy it. The held
    // argument is untouched, as textOf made a copy.
    return std::move(*text);
}

Json readJson(const std::any& value, const Where& where) {
    if (const Json* json = std::any_cast<Json>(&value)) return *json;
    if (auto text = textOf(value)) return Json(std::move(*text));
    if (const auto b = boolOf(value)) return Json(*b);
    if (const auto n = numberOf(value)) {
        // Each kind keeps its own JSON number type, so a large unsigned value stays exact. Every
        // case returns, so the failure below is reached only when no form matched.
        switch (n->kind) {
            case Number::Kind::Signed:
                return Json(n->whole);
            case Number::Kind::Unsigned:
                return Json(n->positive);
            case Number::Kind::Real:
                return Json(n->real);
        }
    }
    fail(where, "is " + describe(value) + ", which no JSON value holds");
}

}  // namespace qz::eventargs
