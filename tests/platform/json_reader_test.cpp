/*
 * Checks that the JSON parser refuses text that is too deep or malformed, with a message that
 * starts with the caller's label, and otherwise leaves the error string untouched. `nested` builds
 * texts of an exact depth, and the case table runs them through `parse`. A last comparison holds
 * the value it builds against that of `Json::parse`.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/JsonReader.h"

namespace {

using platform::Json;
using platform::JsonReader;

// Even levels open an object and odd ones an array, so nested(3) is {"k":[{"k":1}]}. The second
// loop counts down so that the brackets close in reverse order.
std::string nested(std::size_t depth, const std::string& inner = "1") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "[" : "{\"k\":";
    text += inner;
    for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "]" : "}";
    return text;
}

TEST(JsonReaderTest, RefusesTextsNestedBeyondTheBoundBeforeBuildingThem) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // nullptr: read
    };
    const Case cases[] = {
        {"at the bound", nested(JsonReader::kMaxDepth), nullptr},
        {"one beyond", nested(JsonReader::kMaxDepth + 1), "reply nests deeper than 128 levels (at byte "},
        {"200000 deep", std::string(200000, '[') + std::string(200000, ']'), "reply nests deeper than 128"},
        {"brackets in strings do not count", "[\"" + std::string(1000, '[') + "\\\"{{{\"]", nullptr},
        {"not JSON", "<html>portal</html>", "reply is not JSON: "},
        {"cut off", nested(10).substr(0, 20), "reply is not JSON: "},
        {"empty", "", "reply is not JSON: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = "untouched";
        const Json value = JsonReader::parse(c.text, "reply", &error);
        if (!c.error) {
            EXPECT_FALSE(value.is_discarded());
            EXPECT_EQ(error, "untouched");
            continue;
        }
        EXPECT_TRUE(value.is_discarded());
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    EXPECT_EQ(JsonReader::parse(nested(3), "reply"), Json::parse(nested(3)));
}

}  // namespace
