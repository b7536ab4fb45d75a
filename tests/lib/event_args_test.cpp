/*
 * Checks how qz::arg reads one argument of an event, where the emitter may have stored another
 * type than the listener asks for. Numbers, texts, booleans and JSON values are converted as long
 * as the kind matches and the value fits, and other types must be held exactly. Whatever cannot be
 * read throws a qz::Error whose text names the event and the argument. The tests put a value into
 * Args, read it back by index and compare the result or the full message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "lib/Error.h"
#include "lib/EventArgs.h"

namespace {

using qz::Args;
using qz::Json;
using ::testing::ThrowsMessage;

// Each value is read both as a whole number and as a real one. Fractions are cut, not rounded, so
// 7.9 gives 7 and -7.9 gives -7.
TEST(EventArgs, NumbersReadWhateverTypeTheEmitterUsed) {
    struct Case {
        const char* what;
        std::any value;
        long long whole;
        double real;
    };
    const std::vector<Case> cases = {
        {"int", 7, 7, 7.0},
        {"long long", 7LL, 7, 7.0},
        {"int64_t", std::int64_t{-7}, -7, -7.0},
        {"unsigned", 7u, 7, 7.0},
        {"short", short{7}, 7, 7.0},
        {"double, cut toward zero", 7.9, 7, 7.9},
        {"negative double, cut toward zero", -7.9, -7, -7.9},
        {"float", 2.5f, 2, 2.5},
        {"JSON whole number", Json(12), 12, 12.0},
        {"JSON unsigned number", Json(12u), 12, 12.0},
        {"JSON real", Json(12.0), 12, 12.0},
        {"largest long long", std::numeric_limits<long long>::max(), std::numeric_limits<long long>::max(),
         9.223372036854775807e18},
    };
    for (const Case& c : cases) {
        const Args args{c.value};
        // The largest long long must come back exactly, so a whole number cannot take a detour
        // through double, which would round it up to 2^63 and out of range.
        EXPECT_EQ(qz::arg<long long>(args, 0), c.whole) << c.what;
        EXPECT_DOUBLE_EQ(qz::arg<double>(args, 0), c.real) << c.what;
    }
    EXPECT_EQ(qz::arg<int>(Args{Json(-3)}, 0), -3);
    // The fraction is cut before the range is checked: 255.5 becomes 255, which just fits.
    EXPECT_EQ(qz::arg<std::uint8_t>(Args{255.5}, 0), 255);
}

TEST(EventArgs, TextsBooleansAndJsonConvertBetweenTheirForms) {
    EXPECT_EQ(qz::arg<std::string>(Args{std::string("a")}, 0), "a");
    // A literal is stored as a character pointer, not as a std::string, and must still be readable
    // as text.
    EXPECT_EQ(qz::arg<std::string>(Args{"b"}, 0), "b");
    EXPECT_EQ(qz::arg<std::string>(Args{Json("c")}, 0), "c");
    EXPECT_TRUE(qz::arg<bool>(Args{Json(true)}, 0));
    EXPECT_FALSE(qz::arg<bool>(Args{false}, 0));

    EXPECT_EQ(qz::arg<Json>(Args{5}, 0), Json(5));
    // JSON numbers 5 and 5.0 compare as equal, so the line above would also pass for a real
    // number; this one makes sure the whole number stayed whole.
    EXPECT_TRUE(qz::arg<Json>(Args{5}, 0).is_number_integer());
    EXPECT_EQ(qz::arg<Json>(Args{2.5}, 0), Json(2.5));
    EXPECT_EQ(qz::arg<Json>(Args{"x"}, 0), Json("x"));
    EXPECT_EQ(qz::arg<Json>(Args{true}, 0), Json(true));
    EXPECT_EQ(qz::arg<Json>(Args{Json{{"k", 1}}}, 0), Json({{"k", 1}}));
}

TEST(EventArgs, OtherTypesAreHandedOutByReferenceWhenHeldExactly) {
    struct Payload {
        int n;
    };
    const Args args{Payload{4}, std::vector<int>{1, 2}};
    const Payload& held = qz::arg<Payload>(args, 0);
    // Equal addresses prove that the caller gets the stored object and not a copy. The reference
    // is therefore good only as long as args lives.
    EXPECT_EQ(&held, std::any_cast<Payload>(&args[0]));
    EXPECT_EQ(qz::arg<std::vector<int>>(args, 1).size(), 2u);
    EXPECT_THAT([&] { qz::arg<Payload>(args, 1, "got"); },
                ThrowsMessage<qz::Error>("event \"got\": argument 1 holds another type than the one read"));
}

TEST(EventArgs, ErrorsNameTheEventAndTheArgument) {
    struct Case {
        std::string message;
        std::function<void()> read;
    };
    // The event and argument names are optional, and the message leaves out what was not given.
    // Kinds are never mixed: the text "12" is not parsed, and true does not count as 1. A number
    // must also fit the type read: 3000000000 is above the int limit of 2147483647, -1 is below
    // zero for unsigned, and 1e20 is beyond the roughly 9.22e18 of long long.
    const std::vector<Case> cases = {
        {"event \"setTokenNum\": argument 0 (count) is a text where a number is read",
         [] { qz::arg<long long>(Args{std::string("12")}, 0, "setTokenNum", "count"); }},
        {"event \"setTokenNum\": argument 0 (count) is a JSON text where a number is read",
         [] { qz::arg<double>(Args{Json("12")}, 0, "setTokenNum", "count"); }},
        {"event \"update\": argument 2 is missing",
         [] {
             qz::arg<Json>(Args{1, 2}, 2, "update");
         }},
        {"event argument 0 is a number where a text is read", [] { qz::arg<std::string>(Args{3}, 0); }},
        {"event \"e\": argument 0 is a boolean where a number is read", [] { qz::arg<int>(Args{true}, 0, "e"); }},
        {"event \"e\": argument 0 is a number where a boolean is read", [] { qz::arg<bool>(Args{1}, 0, "e"); }},
        {"event \"e\": argument 0 is JSON null where a number is read", [] { qz::arg<int>(Args{Json()}, 0, "e"); }},
        {"event \"e\": argument 0 is nothing where a number is read", [] { qz::arg<int>(Args{std::any()}, 0, "e"); }},
        {"event \"e\": argument 0 is 3000000000, which the number type read cannot hold",
         [] { qz::arg<int>(Args{3000000000LL}, 0, "e"); }},
        {"event \"e\": argument 0 is -1, which the number type read cannot hold",
         [] { qz::arg<unsigned>(Args{-1}, 0, "e"); }},
        {"event \"e\": argument 0 is 1e+20, which the number type read cannot hold",
         [] { qz::arg<long long>(Args{1e20}, 0, "e"); }},
        {"event \"e\": argument 0 is a number that is not finite, which the number type read cannot hold",
         [] { qz::arg<long long>(Args{std::numeric_limits<double>::quiet_NaN()}, 0, "e"); }},
        {"event \"e\": argument 0 is 18446744073709551615, which the number type read cannot hold",
         [] { qz::arg<long long>(Args{Json(std::numeric_limits<unsigned long long>::max())}, 0, "e"); }},
        {"event \"e\": argument 0 is a value of another type, which no JSON value holds",
         [] { qz::arg<Json>(Args{std::vector<int>{}}, 0, "e"); }},
    };
    // Given a plain string, the matcher compares the whole message, so a change of wording in
    // qz::arg has to be repeated in the table.
    for (const Case& c : cases) EXPECT_THAT(c.read, ThrowsMessage<qz::Error>(c.message));
}

}  // namespace
