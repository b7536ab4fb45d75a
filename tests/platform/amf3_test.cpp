/*
 * Checks the conversion between AMF3 bytes and Json in both directions. Decoding is held against
 * bytes written by hand, with good inputs compared to expected values and bad ones to a fragment
 * of the error text. Encoding is held against exact bytes where the form matters and otherwise by
 * decoding the result again. Two helpers decode, one letting errors escape and one turning them
 * into text; others build large or complete inputs. The tests share no changing state and can run
 * in any order.
 */
#include "platform/Amf3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::Json;
using Bytes = std::vector<std::uint8_t>;
namespace amf3 = platform::amf3;

Json decodeBytes(const Bytes& bytes) {
    return amf3::decode(bytes);
}

// Gives the error text, or "(decoded)" when nothing was thrown, so a search for a reason fails and
// the printed text shows why. Only DecodeError is caught; another exception type escapes and fails
// the test.
std::string decodeError(const Bytes& bytes, const amf3::Limits& limits = {}) {
    try {
        amf3::decode(bytes, limits);
    } catch (const amf3::DecodeError& e) {
        return e.what();
    }
    return "(decoded)";
}

// Every type, written by hand from the format's rules.
struct DecodeCase {
    const char* name;
    Bytes bytes;
    Json expected;
};

// The expected values also fix how AMF3 types map to Json. Undefined and null both become null,
// XML becomes text and a date its milliseconds. An array with named members turns into an object
// whose dense items have their positions as keys, such as "0". Sealed and dynamic members end up
// side by side and the class name is dropped. Dictionary keys become text, so the integer 1 is "1"
// and false is "false".
TEST(Amf3Decode, EveryTypeFromHandWrittenBytes) {
    // Integers hold seven bits per byte while the top bit is set, and a fourth byte gives all
    // eight: 0x81 0x00 is 1 * 128 + 0 = 128. The 29 bits are signed, so 0xC0 0x80 0x80 0x00, which
    // is 2^28 unsigned, reads as -2^28. In lengths and counts the lowest bit means "inline" and
    // the number sits above it: 0x07 is 3 * 2 + 1, so three bytes follow.
    const std::vector<DecodeCase> cases = {
        {"undefined", {0x00}, nullptr},
        {"null", {0x01}, nullptr},
        {"false", {0x02}, false},
        {"true", {0x03}, true},
        {"integer zero", {0x04, 0x00}, 0},
        {"integer two bytes", {0x04, 0x81, 0x00}, 128},
        {"integer three bytes", {0x04, 0xFF, 0xFF, 0x7F}, 0x1FFFFF},
        {"integer 2^28-1", {0x04, 0xBF, 0xFF, 0xFF, 0xFF}, (1 << 28) - 1},
        {"integer -1", {0x04, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {"integer -2^28", {0x04, 0xC0, 0x80, 0x80, 0x00}, -(1 << 28)},
        {"double", {0x05, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}, 1.5},
        {"string", {0x06, 0x07, 'a', 'b', 'c'}, "abc"},
        {"utf-8 string", {0x06, 0x0D, 0xE6, 0x88, 0x98, 0xE6, 0x96, 0x97}, "战斗"},
        {"empty string", {0x06, 0x01}, ""},
        {"xml document", {0x07, 0x07, '<', 'a', '>'}, "<a>"},
        {"xml string", {0x0B, 0x07, '<', 'b', '>'}, "<b>"},
        {"date", {0x08, 0x01, 0x42, 0x77, 0x48, 0x76, 0xE8, 0x00, 0x00, 0x00}, 1600000000000.0},
        {"dense array", {0x09, 0x05, 0x01, 0x04, 0x01, 0x06, 0x03, 'x'}, Json::array({1, "x"})},
        {"empty array", {0x09, 0x01, 0x01}, Json::array()},
        {"associative array", {0x09, 0x03, 0x03, 'k', 0x04, 0x07, 0x01, 0x03}, Json{{"k", 7}, {"0", true}}},
        {"object with sealed and dynamic members",
         // inline traits, dynamic, one sealed member "a"; class "C"; a=1; dynamic b=2
         {0x0A, 0x1B, 0x03, 'C', 0x03, 'a', 0x04, 0x01, 0x03, 'b', 0x04, 0x02, 0x01},
         Json{{"a", 1}, {"b", 2}}},
        {"repeated member name: the later wins, the replaced value stays referable",
         {0x0A, 0x0B, 0x01, 0x03, 'a', 0x09, 0x03, 0x01, 0x04, 0x01, 0x00, 0x04, 0x02, 0x03, 'b', 0x09, 0x02, 0x01},
         Json{{"a", 2}, {"b", Json::array({1})}}},
        {"anonymous dynamic object", {0x0A, 0x0B, 0x01, 0x03, 'n', 0x06, 0x03, 'v', 0x01}, Json{{"n", "v"}}},
        {"byte array", {0x0C, 0x07, 0x00, 0xFF, 0x10}, Json::binary({0x00, 0xFF, 0x10})},
        {"int vector", {0x0D, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x01, 0x00}, Json::array({-2, 256})},
        {"uint vector", {0x0E, 0x03, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}, Json::array({4294967295LL})},
        {"double vector", {0x0F, 0x03, 0x00, 0xC0, 0x04, 0, 0, 0, 0, 0, 0}, Json::array({-2.5})},
        {"object vector", {0x10, 0x05, 0x00, 0x03, 'T', 0x06, 0x03, 'p', 0x01}, Json::array({"p", nullptr})},
        {"dictionary",
         // weak keys 0; int 1 -> "one"; "k" -> true; false -> null
         {0x11, 0x07, 0x00, 0x04, 0x01, 0x06, 0x07, 'o', 'n', 'e', 0x06, 0x03, 'k', 0x03, 0x02, 0x01},
         Json{{"1", "one"}, {"k", true}, {"false", nullptr}}},
    };
    // In the repeated-name case the object is index 0 and the first value of "a", the array [1],
    // is index 1. The second "a" replaces it in the result, but the table keeps its entry, so the
    // reference 0x02 (index 1) still gives "b" the array.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeBytes(c.bytes), c.expected);
    }
}

TEST(Amf3Decode, StringReferencesCoverValuesNamesAndClassNamesButNeverTheEmptyString) {
    // ["", "ab", ref 0, {class "ab" (ref 0), sealed "x" (new, index 1): ref 1}]
    const Bytes bytes = {0x09, 0x09, 0x01,                          //
                         0x06, 0x01,                                // "" takes no index
                         0x06, 0x05, 'a',  'b',                     // "ab" = string 0
                         0x06, 0x00,                                // ref 0
                         0x0A, 0x13, 0x00, 0x03, 'x', 0x06, 0x02};  // sealed, class ref 0, name "x" = 1, value ref 1
    EXPECT_EQ(decodeBytes(bytes), Json::array({"", "ab", "ab", Json{{"x", "x"}}}));
    // The only string before the reference is empty and took no index, so the table has no entry
    // 0.
    EXPECT_NE(decodeError({0x09, 0x05, 0x01, 0x06, 0x01, 0x06, 0x00}).find("bad string reference index 0"),
              std::string::npos);
}

TEST(Amf3Decode, ObjectTableNumbersEveryComplexValueInOrderOfStart) {
    // Outer array = 0, date = 1, inner array = 2, the object in it = 3, byte array = 4; then
    // references to each after it finished.
    const Bytes bytes = {0x09, 0x0F, 0x01,                                     // array of 7
                         0x08, 0x01, 0x40, 0x59, 0,    0,    0,    0,   0, 0,  // date 100 ms
                         0x09, 0x03, 0x01, 0x0A, 0x0B, 0x01, 0x01,             // [ {} ]
                         0x0C, 0x03, 0xAB,                                     // ByteArray
                         0x08, 0x02, 0x09, 0x04, 0x0A, 0x06, 0x0C, 0x08};      // refs 1, 2, 3, 4
    const Json inner = Json::array({Json::object()});
    const Json expected =
        Json::array({100.0, inner, Json::binary({0xAB}), 100.0, inner, Json::object(), Json::binary({0xAB})});
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(decodeBytes(bytes), expected);

    // The first object inside the outer array is index 1.
    EXPECT_EQ(decodeBytes({0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x05, 0x01, 0x0A, 0x02}),
              Json::array({Json{{"a", 5}}, Json{{"a", 5}}}));
}

TEST(Amf3Decode, TraitReferencesReuseSealedNamesAndDynamicFlag) {
    // Two objects of class "P" with sealed "id" and "nm"; the second by trait reference 0.
    const Bytes bytes = {0x09, 0x05, 0x01,                                         //
                         0x0A, 0x23, 0x03, 'P',  0x05, 'i',  'd', 0x05, 'n', 'm',  // traits: 2 sealed
                         0x04, 0x01, 0x06, 0x03, 'a',                              // id 1, nm "a"
                         0x0A, 0x01, 0x04, 0x02, 0x06, 0x03, 'b'};                 // trait ref 0
    EXPECT_EQ(decodeBytes(bytes), Json::array({Json{{"id", 1}, {"nm", "a"}}, Json{{"id", 2}, {"nm", "b"}}}));
    // 0x05 is trait index 1 shifted left by two, plus the inline object bit; no traits have been
    // read yet.
    EXPECT_NE(decodeError({0x0A, 0x05}).find("bad trait reference index 1"), std::string::npos);
}

TEST(Amf3Decode, ReferenceCyclesAreRefused) {
    // A container gets its index as it starts, so its own contents can refer to it while it is
    // still open. Json holds its children by value and has no way to express such a loop. Finished
    // values may be referred to freely; only open ones are refused.
    const std::vector<Bytes> cycles = {
        {0x09, 0x03, 0x01, 0x09, 0x00},                                     // array holding itself
        {0x0A, 0x0B, 0x01, 0x03, 's', 0x0A, 0x00, 0x01},                    // object member = itself
        {0x09, 0x03, 0x01, 0x0A, 0x0B, 0x01, 0x03, 'p', 0x09, 0x00, 0x01},  // object member = its parent
        {0x11, 0x03, 0x00, 0x11, 0x00, 0x01},                               // dictionary key = itself
    };
    for (const Bytes& bytes : cycles) {
        EXPECT_NE(decodeError(bytes).find("reference cycle"), std::string::npos) << decodeError(bytes);
    }
}

TEST(Amf3Decode, BadInputIsRefusedWithTheReason) {
    Bytes nested;
    // Seventy arrays of one element each, the innermost holding null, to go past the default limit
    // of 64 levels.
    for (int i = 0; i < 70; ++i) nested.insert(nested.end(), {0x09, 0x03, 0x01});
    nested.push_back(0x01);

    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // The declared sizes are worked out from the header bytes. 0x80 0xC0 0x80 0x01 is 2097153,
    // whose upper bits give a length of 1048576 with no input left. The vector header 0x21 means
    // 16 doubles, so 128 bytes. 0x73 asks for 7 sealed members, and 0x07 sets the externalizable
    // bit. The object reference 0x04 is index 2 while only the outer array, index 0, is in the
    // table.
    const std::vector<Case> cases = {
        {"empty", {}, "truncated input in a value marker"},
        {"bad marker", {0x12}, "bad marker 0x12 at offset 0"},
        {"bad marker inside", {0x09, 0x03, 0x01, 0xFE}, "bad marker 0xfe at offset 3"},
        {"truncated double", {0x05, 0x00, 0x01}, "truncated input in a double"},
        {"string beyond input",
         {0x06, 0x80, 0xC0, 0x80, 0x01},
         "a string of 1048576 bytes goes beyond the input (0 left)"},
        {"array count beyond input", {0x09, 0xBF, 0xFF, 0xFF, 0xFF, 0x01}, "array length 134217727 goes beyond"},
        {"vector beyond input", {0x0F, 0x21, 0x00, 0x00}, "vector of 128 bytes goes beyond the input"},
        {"dictionary beyond input", {0x11, 0x09, 0x00, 0x01, 0x01}, "dictionary size 4 goes beyond"},
        {"sealed count beyond input", {0x0A, 0x73, 0x01}, "sealed member count 7 goes beyond"},
        {"object reference", {0x09, 0x03, 0x01, 0x09, 0x04}, "bad object reference index 2 (table has 1)"},
        {"externalizable", {0x0A, 0x07, 0x03, 'E'}, "externalizable class \"E\" is not supported"},
        {"empty sealed name", {0x0A, 0x13, 0x01, 0x01}, "empty sealed member name"},
        {"too deep", nested, "nesting deeper than 64 levels"},
        {"trailing bytes", {0x04, 0x01, 0x01, 0x01}, "2 trailing bytes after the value at offset 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(decodeError(c.bytes).find(c.reason), std::string::npos) << decodeError(c.bytes);
    }
}

TEST(Amf3Decode, ReferencesCannotExpandPastTheOutputBound) {
    // Array k holds array k-1 twice (once inline, once by reference): the output doubles per level.
    // Written outside-in: level 30 starts first, so the inline chain gets indices 0..30 and the
    // reference in level k names the index of level k-1, which is 30-(k-1).
    Bytes bomb;
    // Thirty levels keep the nesting under the depth limit of 64, so the output bound is what
    // stops the input. It is 159 bytes long but stands for 2^30 copies of "word".
    constexpr int kLevels = 30;
    for (int level = kLevels; level >= 1; --level) bomb.insert(bomb.end(), {0x09, 0x05, 0x01});
    bomb.insert(bomb.end(), {0x09, 0x03, 0x01, 0x06, 0x09, 'w', 'o', 'r', 'd'});  // level 0: ["word"]
    for (int level = 1; level <= kLevels; ++level) {
        // Level 1 refers to index 30 and writes 60; level 30 refers to index 1 and writes 2. Each
        // reference must stay below 0x80 to fit in one byte, which holds for up to 63 levels.
        const std::uint32_t ref = static_cast<std::uint32_t>(kLevels - (level - 1)) << 1;
        bomb.insert(bomb.end(), {0x09, static_cast<std::uint8_t>(ref)});
    }
    EXPECT_NE(decodeError(bomb).find("decoded value over the bound"), std::string::npos) << decodeError(bomb);

    // The same shape a few levels deep is fine, and a tight explicit bound refuses it.
    Bytes small = {0x09, 0x05, 0x01, 0x09, 0x03, 0x01, 0x06, 0x09, 'w', 'o', 'r', 'd', 0x09, 0x02};
    EXPECT_EQ(decodeBytes(small), Json::array({Json::array({"word"}), Json::array({"word"})}));
    EXPECT_NE(decodeError(small, {.maxDepth = 64, .maxOutput = 60}).find("over the bound of 60"), std::string::npos);
    // One level admits the outer array only; the inner one is the second level.
    EXPECT_NE(decodeError(small, {.maxDepth = 1, .maxOutput = 0}).find("nesting deeper than 1"), std::string::npos);
}

// Writes the shortest form of an unsigned 29-bit number, highest bits first: 300 becomes 0x82
// 0x2C, as 2 * 128 + 44. The four-byte form ends in a full eight bits, which is why its shifts are
// 22, 15 and 8 and not multiples of seven. The value must be below 2^29; higher bits would be lost
// in the first byte.
void putU29(Bytes& out, std::uint32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<std::uint8_t>(value));
    } else if (value < 0x4000) {
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(0x80 | (value >> 7)), static_cast<std::uint8_t>(value & 0x7F)});
    } else if (value < 0x200000) {
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(0x80 | (value >> 14)),
                    static_cast<std::uint8_t>(0x80 | ((value >> 7) & 0x7F)), static_cast<std::uint8_t>(value & 0x7F)});
    } else {
        out.insert(
            out.end(),
            {static_cast<std::uint8_t>(0x80 | (value >> 22)), static_cast<std::uint8_t>(0x80 | ((value >> 15) & 0x7F)),
             static_cast<std::uint8_t>(0x80 | ((value >> 8) & 0x7F)), static_cast<std::uint8_t>(value & 0xFF)});
    }
}

// [padding text, [chunk], and `references` references to that array].
Bytes paddedAmplifier(std::size_t padding, std::size_t chunk, std::size_t references) {
    // The outer array is object 0 and the chunk's array object 1, since the padding is a string
    // and takes no object index. That is why each reference is the fixed pair 0x09 0x02. The
    // padding makes the input itself large, so a bound that grew with the input would be generous
    // here. Padding and chunk must stay below 2^28, because their lengths are shifted left by one
    // before they are written.
    Bytes out = {0x09};
    putU29(out, static_cast<std::uint32_t>(((2 + references) << 1) | 1));
    out.push_back(0x01);
    out.push_back(0x06);
    putU29(out, static_cast<std::uint32_t>((padding << 1) | 1));
    out.insert(out.end(), padding, 'p');
    out.insert(out.end(), {0x09, 0x03, 0x01, 0x06});
    putU29(out, static_cast<std::uint32_t>((chunk << 1) | 1));
    out.insert(out.end(), chunk, 'x');
    for (std::size_t i = 0; i < references; ++i) out.insert(out.end(), {0x09, 0x02});  // object 1: [chunk]
    return out;
}

TEST(Amf3Decode, ReferencesOfALargeInputStayUnderTheAbsoluteBound) {
    // 2 MiB of input once allowed 128 MiB of output; 1100 copies of a 64 KiB text come to about 72 MiB.
    const Bytes amplifier = paddedAmplifier(2 << 20, 64 << 10, 1100);
    EXPECT_NE(decodeError(amplifier).find("decoded value over the bound of 67108864 bytes"), std::string::npos)
        << decodeError(amplifier);
    // The same large input with a few references is an ordinary value.
    const Json few = decodeBytes(paddedAmplifier(2 << 20, 64 << 10, 16));
    // The padding, the inline chunk array and 16 references make 18 items, so index 17 is the last
    // reference and must equal the inline array at index 1.
    ASSERT_EQ(few.size(), 18u);
    EXPECT_TRUE(few[17] == few[1]);  // not printed: 64 KiB
}

// The order is fixed by its users. The references at the end of the rows count on the string,
// trait and object numbers given beside them, and the truncation test reads items by position. A
// value added in the middle shifts both, and the header 0x2B, which is 21 * 2 + 1, has to grow
// with it.
Bytes everyTypeBuffer() {
    // One array holding every kind of value, references included.
    return {0x09, 0x2B, 0x01,                                                  // array of 21
            0x00, 0x01, 0x02, 0x03,                                            // undefined null false true
            0x04, 0xBF, 0xFF, 0xFF, 0xFF,                                      // 2^28-1
            0x05, 0x42, 0x70, 0,    0,    0,    0,    0,    0x01,              // long-like double
            0x06, 0x05, 'h',  'i',                                             // "hi" (string 0)
            0x06, 0x00,                                                        // ref "hi"
            0x07, 0x05, '<',  '>',                                             // xml (object 1)
            0x08, 0x01, 0x40, 0,    0,    0,    0,    0,    0,    0,           // date (object 2)
            0x09, 0x03, 0x03, 'k',  0x03, 0x01, 0x04, 0x09,                    // assoc array (object 3)
            0x0A, 0x1B, 0x03, 'C',  0x03, 'a',  0x02, 0x03, 'b',  0x01, 0x01,  // object (4)
            0x0A, 0x01, 0x03, 0x01,                                            // trait ref (object 5)
            0x0B, 0x03, 'x',                                                   // xml string (6)
            0x0C, 0x05, 0x01, 0x02,                                            // ByteArray (7)
            0x0D, 0x03, 0x00, 0x80, 0x00, 0x00, 0x00,                          // int vector (8)
            0x0E, 0x03, 0x00, 0x80, 0x00, 0x00, 0x00,                          // uint vector (9)
            0x0F, 0x03, 0x00, 0x3F, 0xE0, 0,    0,    0,    0,    0,    0,     // double vector (10)
            0x10, 0x03, 0x00, 0x01, 0x04, 0x05,                                // object vector (11)
            0x11, 0x03, 0x00, 0x04, 0x02, 0x06, 0x00,                          // dictionary (12) 2 -> "hi"
            0x0A, 0x08};                                                       // ref object 4
}

TEST(Amf3Decode, EveryTruncationOfAValidBufferIsRefused) {
    const Bytes full = everyTypeBuffer();
    const Json value = decodeBytes(full);
    ASSERT_EQ(value.size(), 21u);
    EXPECT_EQ(value[7], "hi");
    EXPECT_EQ(value[10], (Json{{"k", true}, {"0", 9}}));
    EXPECT_EQ(value[12], (Json{{"a", true}}));
    // The int and uint vectors hold the same four bytes, 0x80000000, so these two lines show that
    // only the signed one reads them as negative.
    EXPECT_EQ(value[15], Json::array({-2147483648LL}));
    EXPECT_EQ(value[16], Json::array({2147483648LL}));
    EXPECT_EQ(value[19], (Json{{"2", "hi"}}));
    EXPECT_EQ(value[20], (Json{{"a", false}, {"b", nullptr}}));
    // The outer array declares its 21 items at the start, so a cut at any length leaves something
    // missing and no prefix can pass as a shorter value.
    for (std::size_t length = 0; length < full.size(); ++length) {
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(amf3::decode(prefix), amf3::DecodeError) << "length " << length;
    }
}

// Unlike the plain overload, this one accepts bytes after the value and leaves them to the caller,
// so values written back to back can be read in turn. The count is relative to the span passed in:
// the second call reports 2, not 5.
TEST(Amf3Decode, ConsumedOverloadReadsOneValueAndReportsItsLength) {
    const Bytes two = {0x06, 0x03, 'a', 0x04, 0x07};
    std::size_t consumed = 0;
    EXPECT_EQ(amf3::decode(two, consumed), "a");
    EXPECT_EQ(consumed, 3u);
    const std::span<const std::uint8_t> rest(two.data() + consumed, two.size() - consumed);
    EXPECT_EQ(amf3::decode(rest, consumed), 7);
    EXPECT_EQ(consumed, 2u);
}

// Whole numbers from -2^28 to 2^28 - 1 go out with marker 0x04 and all others as doubles with
// 0x05. The Json type does not decide: 5.0 goes as an integer and the integer 2^28 as a double.
TEST(Amf3Encode, NumbersGoAsIntegerOnlyWhenWholeAndWithin29Bits) {
    struct Case {
        Json value;
        std::uint8_t marker;
    };
    // A double holds whole numbers exactly up to 2^53, so the final 3 must survive the trip.
    const std::int64_t big = (std::int64_t{1} << 40) + 3;  // a "long" past 2^28
    const std::vector<Case> cases = {
        {0, 0x04},
        {(1 << 28) - 1, 0x04},
        {-(1 << 28), 0x04},
        {1 << 28, 0x05},
        {-(1 << 28) - 1, 0x05},
        {big, 0x05},
        {-big, 0x05},
        {static_cast<std::uint64_t>(1) << 63, 0x05},
        {std::uint64_t{12}, 0x04},
        {5.0, 0x04},
        {-0.0, 0x04},
        {5.5, 0x05},
        {268435456.0, 0x05},
        {1e300, 0x05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        const Bytes bytes = amf3::encode(c.value);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], c.marker);
        const Json back = decodeBytes(bytes);
        // Json compares integers and floating-point numbers by value, so 5.0 may come back as the
        // integer 5, and -0.0 as 0, and still be equal.
        EXPECT_EQ(back, c.value);
        if (c.value.is_number_integer()) {
            EXPECT_EQ(back.get<std::int64_t>(), c.value.get<std::int64_t>());
        }
    }
    EXPECT_EQ(amf3::encode(Json((1 << 28) - 1)), (Bytes{0x04, 0xBF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(amf3::encode(Json(-(1 << 28))), (Bytes{0x04, 0xC0, 0x80, 0x80, 0x00}));
    EXPECT_EQ(amf3::encode(Json(-1)), (Bytes{0x04, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(amf3::encode(Json(300)), (Bytes{0x04, 0x82, 0x2C}));
    // NaN is not equal to itself, so it cannot go through the table above and is checked on its
    // own.
    EXPECT_TRUE(std::isnan(decodeBytes(amf3::encode(Json(std::nan("")))).get<double>()));
}

TEST(Amf3Encode, RoundTripOfEveryType) {
    // The integers sit on both sides of each change in encoded length: 127 and 128, 16383 and
    // 16384, 2097151 and 2097152. The repeated texts and member names bring in string references.
    // In these braces a list made up only of pairs that start with a string becomes an object, and
    // any other list an array, so take care when adding lists of two-string lists.
    const Json value = {
        {"nil", nullptr},
        {"flags", {true, false}},
        {"ints", {0, 1, -1, 127, 128, 16383, 16384, 2097151, 2097152, (1 << 28) - 1, -(1 << 28)}},
        {"longs", {std::int64_t{1} << 28, 9007199254740991LL, -9007199254740991LL}},
        {"doubles", {0.1, -2.5, 1e-300}},
        {"text", {"", "a", "战斗力", "a", "", std::string(300, 'z'), std::string(300, 'z')}},
        {"bytes", Json::binary({0, 1, 2, 255})},
        {"empty", {{"array", Json::array()}, {"object", Json::object()}, {"bytes", Json::binary({})}}},
        {"items", {{{"id", 1}, {"name", "剑"}}, {{"id", 2}, {"name", "盾"}}, {{"id", 3}, {"name", "剑"}}}},
    };
    EXPECT_EQ(decodeBytes(amf3::encode(value)), value);

    // The decode-only types (XML, dates, vectors, dictionaries, sealed traits) come back as what
    // they were decoded into.
    const Json decoded = decodeBytes(everyTypeBuffer());
    EXPECT_EQ(decodeBytes(amf3::encode(decoded)), decoded);
}

TEST(Amf3Encode, RepeatsUseTheStringTableAndTheFirstAnonymousTrait) {
    // Objects are written as anonymous and dynamic with no sealed members, header 0x0B. The second
    // object therefore shares the first one's traits even though names are not part of them, and
    // it still has to write its name "a", here as a string reference.
    const Json value = Json::array({Json{{"a", "x"}}, Json{{"a", "x"}}, ""});
    const Bytes expected = {0x09, 0x07, 0x01,                                     // array of 3
                            0x0A, 0x0B, 0x01, 0x03, 'a',  0x06, 0x03, 'x', 0x01,  // {a: "x"}, trait 0
                            0x0A, 0x01, 0x00, 0x06, 0x02, 0x01,  // trait ref 0, "a" = ref 0, "x" = ref 1
                            0x06, 0x01};                         // "" is always inline
    EXPECT_EQ(amf3::encode(value), expected);
}

TEST(Amf3Encode, UnencodableValuesThrowAndLeaveTheBufferAlone) {
    // kMaxDepth levels go both ways; one more is refused.
    Json deep = Json::array();
    // The count starts at 1 because the empty array is already one level.
    for (std::size_t i = 1; i < amf3::kMaxDepth; ++i) deep = Json::array({deep});
    EXPECT_EQ(decodeBytes(amf3::encode(deep)), deep);
    deep = Json::array({deep});
    // An empty name marks the end of an object's members, so a member with that name has no
    // encoded form.
    const std::vector<Json> bad = {Json{{"", 1}}, deep, Json(Json::value_t::discarded)};
    for (const Json& value : bad) {
        // The byte already in the buffer shows two things: a failed call leaves behind nothing of
        // what it had begun to write, and a successful one appends after the existing content.
        Bytes out = {0xAA};
        EXPECT_THROW(amf3::encode(value, out), amf3::EncodeError);
        EXPECT_EQ(out, Bytes{0xAA});
    }
    Bytes out = {0xAA};
    amf3::encode(Json(true), out);
    EXPECT_EQ(out, (Bytes{0xAA, 0x03}));
}

}  // namespace
