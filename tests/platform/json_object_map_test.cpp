/*
 * Holds the JSON object map to the behaviour of std::map, which nlohmann::json uses by default.
 * One test applies the same random changes to both maps and compares them after each step. Another
 * uses a value type that counts its copies, to show that growing and erasing only move values. The
 * last parses the same texts into both JSON types and compares equality, order and printed text.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/JsonObjectMap.h"

namespace {

using platform::Json;
using platform::JsonObjectMap;
using StdJson = nlohmann::json;  // members in a std::map: the reference order and comparison

// Every mix of the map's ways in and out, checked against a std::map after each step.
TEST(JsonObjectMapTest, KeepsTheOrderAndContentsOfAStdMapThroughAnyMixOfChanges) {
    // A fixed seed makes each run repeat the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 random(7);
    JsonObjectMap<std::string, int> map;
    std::map<std::string, int> model;
    // Only 64 different keys over 4,000 steps, so insertions often meet a key that is present and
    // erasures often find one.
    const auto key = [&] { return std::to_string(random() % 64); };  // "10" sorts before "9"
    for (int step = 0; step < 4000; ++step) {
        const std::string k = key();
        const int v = step;
        // Seven outcomes for six cases: 6 goes to the default, which only looks things up.
        switch (random() % 7) {
            case 0:
                map[k] = v;
                model[k] = v;
                break;
            case 1: {
                const auto made = map.emplace(k, v);
                // An emplace on a present key must keep the old value and report false, as in the
                // model.
                EXPECT_EQ(made.second, model.emplace(k, v).second);
                EXPECT_EQ(made.first->first, k);
                break;
            }
            case 2: {  // a hint anywhere, right or wrong
                // The range includes the end position. The hint may only affect speed, never where
                // the key lands.
                const auto hint = map.begin() + static_cast<long>(random() % (map.size() + 1));
                EXPECT_EQ(map.try_emplace(hint, k, v)->first, k);
                model.try_emplace(k, v);
                break;
            }
            case 3:
                EXPECT_EQ(map.erase(k), model.erase(k));
                break;
            case 4:
                if (!map.empty()) {
                    const std::size_t from = random() % map.size();
                    // The count is cut to what is left: with 10 entries, a start at 8 and a drawn
                    // 3, two are erased. A count of 0 is an empty range and must change nothing.
                    const std::size_t count = std::min<std::size_t>(random() % 4, map.size() - from);
                    const auto first = map.begin() + static_cast<long>(from);
                    const auto next = map.erase(first, first + static_cast<long>(count));
                    auto m = std::next(model.begin(), static_cast<long>(from));
                    m = model.erase(m, std::next(m, static_cast<long>(count)));
                    // Both maps had the same order, so the iterators returned must agree on
                    // whether anything follows the erased range.
                    EXPECT_EQ(next == map.end(), m == model.end());
                }
                break;
            case 5:
                map.insert_or_assign(k, v);
                model.insert_or_assign(k, v);
                break;
            default:
                EXPECT_EQ(map.count(k), model.count(k));
                EXPECT_EQ(map.find(k) == map.end(), model.find(k) == model.end());
                if (model.count(k)) {
                    EXPECT_EQ(map.at(k), model.at(k));
                }
        }
        // With both ends given, std::equal also fails on different lengths, so this checks size,
        // order and values at once.
        ASSERT_TRUE(std::equal(map.begin(), map.end(), model.begin(), model.end())) << "step " << step;
    }
    EXPECT_THROW(map.at("absent"), std::out_of_range);
}

// Counts its copies.
struct Counted {
    // Shared by all instances, so copies made anywhere inside the map are counted.
    static inline int copies = 0;
    int value = 0;
    Counted(int v) : value(v) {}
    Counted(const Counted& other) : value(other.value) { ++copies; }
    // The noexcept matters: a standard vector that grows copies its elements if their move
    // constructor might throw.
    Counted(Counted&& other) noexcept = default;
    Counted& operator=(const Counted& other) {
        value = other.value;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
};

// A copy of a JSON value is a deep copy: growing and shifting must move values, never copy them.
TEST(JsonObjectMapTest, GrowsAndShiftsWithoutCopyingValues) {
    JsonObjectMap<std::string, Counted> map;
    // Runs from 999 down to 0. Keys compare as text, so most new ones belong before entries
    // already there and force a shift.
    for (int i = 1000; i-- > 0;) map.try_emplace(std::to_string(i), i);  // mostly placed before others
    for (int i = 0; i < 1000; i += 3) map.erase(std::to_string(i));
    map.reserve(5000);
    EXPECT_EQ(Counted::copies, 0);
    // The loop erased 0, 3, ... 999, which is 334 keys, and 1000 - 334 = 666. With "0" gone, "1"
    // is the first key in text order.
    EXPECT_EQ(map.size(), 666u);
    EXPECT_EQ(map.begin()->second.value, 1);
}

// ==, < and the text of values with objects are those of the std::map representation.
TEST(JsonObjectMapTest, ComparesAndPrintsAsTheStdMapRepresentation) {
    const char* texts[] = {
        R"({})",
        R"({"a": 1})",
        R"({"a": 1, "b": 2})",
        R"({"b": 2, "a": 1})",
        R"({"a": 2})",
        R"({"b": 0})",
        R"({"a": {"y": [1, {"q": null}], "x": 1.5}})",
        R"({"a": {"x": 1.5, "y": [1, {"q": false}]}})",
        R"({"9": "nine", "10": "ten", "100": "hundred"})",
        R"([{"a": 1}, {"a": 1, "": 0}])",
    };
    // Each text meets each other one in both directions, and itself. The two that list a and b in
    // opposite order must come out equal.
    for (const char* a : texts) {
        for (const char* b : texts) {
            SCOPED_TRACE(std::string(a) + " vs " + b);
            const Json x = Json::parse(a);
            const Json y = Json::parse(b);
            const StdJson sx = StdJson::parse(a);
            const StdJson sy = StdJson::parse(b);
            EXPECT_EQ(x == y, sx == sy);
            // The first differing member decides: {"a": 1, "b": 2} is less than {"a": 2} because 1
            // < 2, although it has more members.
            EXPECT_EQ(x < y, sx < sy);
            EXPECT_EQ(x.dump(), sx.dump());
        }
    }
}

}  // namespace
