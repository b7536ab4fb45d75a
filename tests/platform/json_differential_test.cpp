// The client's JSON value against nlohmann::json (members in a std::map) on the same inputs: the
// fuzz corpora and texts whose keys come out of order or repeat. Both must print the same text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Amf3.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"

namespace {

using platform::Json;
using platform::JsonReader;
using StdJson = nlohmann::json;

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> corpus(const char* name) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path("fuzz/corpus") / name)) {
        files.push_back(entry.path());
    }
    return files;
}

// Every member of every object is found again by its name (the members are truly sorted).
void expectFindable(const Json& value) {
    if (value.is_object()) {
        for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
            const auto found = value.find(name);
            ASSERT_NE(found, value.end()) << name;
            EXPECT_EQ(&*found, &member);
            expectFindable(member);
        }
    } else if (value.is_array()) {
        for (const Json& element : value) expectFindable(element);
    }
}

TEST(JsonDifferentialTest, TextsReadAsTheStdMapRepresentationReadsThem) {
    std::vector<std::string> texts = {
        R"({"9": {"id": 9}, "10": {"id": 10}, "2": {"id": 2}, "100": {"id": 100}, "1": {"id": 1}})",
        R"({"b": 1, "a": 2, "b": 3, "c": {"z": 0, "y": [{"k": 1, "j": 2, "k": 5}]}, "a": 4})",
        R"([{"name": "一区", "": "", "\u0000": 0}, {}, [], {"x": -0.0, "w": 18446744073709551615}])",
        R"("just text")",
    };
    std::string table = "{";
    for (int id = 1000; id >= 1; --id) table += "\"" + std::to_string(id) + "\": [" + std::to_string(id) + "],";
    texts.push_back(table + "\"1\": \"last wins\"}");
    for (const auto& file : corpus("json_fuzz")) {
        const auto bytes = readFile(file);
        texts.emplace_back(bytes.begin(), bytes.end());
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        std::string error;
        const Json read = JsonReader::parse(text, "text", &error);
        if (JsonReader::tooDeepAt(text) != std::string::npos) {
            EXPECT_TRUE(read.is_discarded());  // a corpus entry that is meant to be refused
            continue;
        }
        ASSERT_FALSE(read.is_discarded()) << error;
        const std::string expected = StdJson::parse(text).dump();
        EXPECT_EQ(read.dump(), expected);
        EXPECT_EQ(Json::parse(text).dump(), expected);  // the library's own parser, member by member
        expectFindable(read);
    }
}

// AMF3 objects in any member order, with repeated names: the decoded text is the std::map one.
TEST(JsonDifferentialTest, FramesDecodeToTheStdMapRepresentationsText) {
    struct Frame {
        std::string name;
        std::vector<std::uint8_t> bytes;
        const char* expected = nullptr;  // nullptr: whatever the std::map reading of the text gives
    };
    std::vector<Frame> frames = {
        // A dynamic anonymous object: b=1, a=2, b=3.
        {"members out of order, one repeated",
         {0x0A, 0x0B, 0x01, 0x03, 'b', 0x04, 0x01, 0x03, 'a', 0x04, 0x02, 0x03, 'b', 0x04, 0x03, 0x01},
         R"({"a":2,"b":3})"},
        // An array with an associative part z=7 and twelve dense elements: "10" and "11" sort before "2".
        {"associative array", {0x09, 0x19, 0x03, 'z', 0x04, 0x07, 0x01}, nullptr},
        // A dictionary with keys 3, 1, 2 (integers become their text).
        {"dictionary",
         {0x11, 0x07, 0x00, 0x04, 0x03, 0x06, 0x03, 'c', 0x04, 0x01, 0x06, 0x03, 'a', 0x04, 0x02, 0x06, 0x03, 'b'},
         R"({"1":"a","2":"b","3":"c"})"},
    };
    for (int i = 0; i < 12; ++i) frames[1].bytes.insert(frames[1].bytes.end(), {0x04, static_cast<std::uint8_t>(i)});
    for (const char* name : {"amf3_fuzz", "reply_fuzz"}) {
        for (const auto& file : corpus(name)) frames.push_back({file.string(), readFile(file)});
    }
    int decoded = 0;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        Json value;
        try {
            value = platform::amf3::decode(frame.bytes);
        } catch (const platform::amf3::DecodeError& e) {
            ASSERT_EQ(frame.expected, nullptr) << e.what();
            continue;  // a corpus entry that is meant to be refused
        }
        ++decoded;
        const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        EXPECT_EQ(text, frame.expected ? frame.expected
                                       : StdJson::parse(text).dump(-1, ' ', false, Json::error_handler_t::replace));
        expectFindable(value);
    }
    EXPECT_GT(decoded, 10);
}

}  // namespace
