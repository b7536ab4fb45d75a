/*
 * Tests that skeleton text becomes data linked by index, and that broken text raises a
 * SkeletonError naming the file, the place and the problem. One sound document serves as the base:
 * the first test reads it whole, and the table test applies one change per row to a fresh copy,
 * dumps it to text and parses that. Inputs that are easier to give as raw text, such as cut or
 * oversized ones, have a table of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Json.h"
#include "platform/skeleton/SkeletonError.h"
#include "platform/skeleton/SkeletonLoader.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// Goes to parse along with the text and must come back at the head of each error message. The
// content is JSON in spite of the extension.
const char* kFile = "anims/t/skeleton.xml";

// A sound document touching every part of the format; each broken case changes one thing.
Json base() {
    // The tests reach into this document by position, for example bones[1] for "arm" and rotate[1]
    // for the key at 0.5. Reordering or inserting entries shifts both the changes and the places
    // the errors are expected to name.
    return Json::parse(R"({
        "format": "qz-skeleton", "version": 1, "name": "t",
        "bones": [{"name": "root", "x": 1, "y": 2},
                  {"name": "arm", "parent": "root", "x": 10, "rotation": 30, "scaleX": 2, "scaleY": 0.5}],
        "slots": [{"name": "body", "bone": "arm", "attachment": "a", "color": [255, 128, 0, 200],
                   "attachments": [{"name": "a", "frame": "t_a.png", "x": 3},
                                   {"name": "b", "frame": "t_b.png", "rotation": 90}]}],
        "animations": [{"name": "Stand", "duration": 1, "loop": 2,
            "bones": [{"bone": "arm",
                       "translate": [{"time": 0, "x": 0, "y": 0, "easing": "inout", "rate": 3}, {"time": 1, "x": 5}],
                       "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90, "easing": "backout"}],
                       "scale": [{"time": 0.2, "x": 1, "y": 1}]}],
            "slots": [{"slot": "body", "attachment": [{"time": 0.5, "name": "b"}, {"time": 0.75, "name": null}],
                       "color": [{"time": 0, "color": [255, 255, 255]}, {"time": 1, "color": [0, 0, 0, 0]}]}],
            "events": [{"time": 0.25, "name": "hit", "value": 3}, {"time": 0.25, "name": "fx", "value": "x"}]}]
    })");
}

// One row of the table of refusals. The place is matched right after the file name, while the
// problem may stand anywhere in the message.
struct Broken {
    // Printed when the row fails, since all rows share the same few expectations.
    const char* what;
    // Edits the copy it is given in place; the row's expectations hold only if this brings in a
    // single fault.
    std::function<void(Json&)> change;
    const char* place;    // where the error points
    const char* problem;  // what it says is wrong
};

// Adds nothing to ClientTest; the name groups the tests and gives each one a new fixture object.
class SkeletonLoaderTest : public testsupport::ClientTest {};

TEST_F(SkeletonLoaderTest, ReadsEveryPartOfASoundDocument) {
    const auto data = SkeletonLoader::parse(base().dump(), kFile);
    ASSERT_EQ(data->bones.size(), 2u);
    // Names are resolved to positions while parsing: "root" is bones[0], so the arm's parent is 0.
    // In the same way the slot's bone "arm" becomes 1 and its attachment "a" becomes 0.
    EXPECT_EQ(data->bones[1].parent, 0);
    EXPECT_DOUBLE_EQ(data->bones[1].setup.rotation, 30);
    EXPECT_DOUBLE_EQ(data->bones[1].setup.scaleY, 0.5);
    ASSERT_EQ(data->slots.size(), 1u);
    EXPECT_EQ(data->slots[0].bone, 1);
    EXPECT_EQ(data->slots[0].attachment, 0);
    EXPECT_EQ(data->slots[0].color, (Color4B{255, 128, 0, 200}));
    EXPECT_EQ(data->slots[0].attachments[1].frame, "t_b.png");
    const auto& anim = data->animations.at(0);
    EXPECT_EQ(anim.loop, 2);
    const auto& track = anim.bones.at(0);
    EXPECT_EQ(track.translate[0].curve.easing, Easing::Kind::InOut);
    EXPECT_DOUBLE_EQ(track.translate[0].curve.rate, 3);
    EXPECT_DOUBLE_EQ(track.translate[1].y, 0);  // a missing coordinate of a move is 0
    EXPECT_DOUBLE_EQ(track.scale[0].x, 1);
    EXPECT_EQ(track.rotate[1].curve.easing, Easing::Kind::BackOut);
    const auto& slots = anim.slots.at(0);
    // The key's name "b" is looked up in the slot's own attachment list, where it is entry 1. The
    // null name of the next key becomes -1, which no list position can equal.
    EXPECT_EQ(slots.attachment[0].attachment, 1);
    EXPECT_EQ(slots.attachment[1].attachment, -1);
    // The fourth channel is given as 0 here and must be kept, not taken for a missing one.
    EXPECT_EQ(slots.color[1].color, (Color4B{0, 0, 0, 0}));
    // Both events lie at 0.25, so equal times are allowed and the order of the document is kept.
    ASSERT_EQ(anim.events.size(), 2u);
    // The same field carries a number in one event and a text in the other.
    EXPECT_EQ(anim.events[0].value, 3);
    EXPECT_EQ(anim.events[1].value, "x");
}

TEST_F(SkeletonLoaderTest, RefusesBrokenDocumentsNamingFileAndPlace) {
    // Places are paths of list positions, with the entry's name in quotes where it has one, as in
    // slots[0] "body" attachments[1] "a". The name is the one after the change, so the duplicate
    // bone is reported as bones[1] "root". Faults at the top level have an empty place. In the
    // non-finite row, 1e308 * 10 overflows a double to infinity.
    const Broken cases[] = {
        {"format", [](Json& d) { d["format"] = "qz-layout"; }, "", "\"format\""},
        {"version", [](Json& d) { d["version"] = 2; }, "", "\"version\""},
        {"unknown top field", [](Json& d) { d["bonez"] = Json::array(); }, "", "unknown field \"bonez\""},
        {"no bones", [](Json& d) { d["bones"] = Json::array(); }, "bones", "at least one bone"},
        {"unknown bone field", [](Json& d) { d["bones"][1]["skew"] = 1; }, "bones[1] \"arm\"",
         "unknown field \"skew\""},
        {"duplicate bone", [](Json& d) { d["bones"][1]["name"] = "root"; }, "bones[1] \"root\"", "duplicate bone"},
        {"parent nowhere", [](Json& d) { d["bones"][1]["parent"] = "hip"; }, "bones[1] \"arm\"", "\"hip\" is no bone"},
        {"parent later",
         [](Json& d) {
             // The root now names a bone that stands after it.
             d["bones"][0]["parent"] = "arm";
             // Without this the two bones would be each other's parent and the error would be the
             // cycle of the next row, not the wrong order.
             d["bones"][1].erase("parent");
         },
         "bones[0] \"root\"", "must come before"},
        {"cycle", [](Json& d) { d["bones"][0]["parent"] = "arm"; }, "bones[0] \"root\"", "cycle"},
        {"own parent", [](Json& d) { d["bones"][1]["parent"] = "arm"; }, "bones[1] \"arm\"", "cycle"},
        {"non-finite number", [](Json& d) { d["bones"][0]["x"] = 1e308 * 10; }, "bones[0] \"root\"", "\"x\""},
        {"number out of bounds", [](Json& d) { d["bones"][0]["y"] = 1e7; }, "bones[0] \"root\"", "out of range"},
        {"number as text", [](Json& d) { d["bones"][0]["x"] = "1"; }, "bones[0] \"root\"", "must be a number"},
        {"empty name", [](Json& d) { d["bones"][0]["name"] = ""; }, "bones[0]", "not empty"},
        {"slot bone nowhere", [](Json& d) { d["slots"][0]["bone"] = "leg"; }, "slots[0] \"body\"",
         "\"leg\" is no bone"},
        {"duplicate slot", [](Json& d) { d["slots"].push_back(d["slots"][0]); }, "slots[1] \"body\"", "duplicate slot"},
        {"shown attachment nowhere", [](Json& d) { d["slots"][0]["attachment"] = "c"; }, "slots[0] \"body\"",
         "\"c\" is not one of the slot's"},
        {"duplicate attachment", [](Json& d) { d["slots"][0]["attachments"][1]["name"] = "a"; },
         "slots[0] \"body\" attachments[1] \"a\"", "duplicate attachment"},
        {"attachment without frame", [](Json& d) { d["slots"][0]["attachments"][0].erase("frame"); },
         "slots[0] \"body\" attachments[0] \"a\"", "missing \"frame\""},
        {"colour channel",
         [](Json& d) {
             // 256 is the first value above the allowed range; the other two channels are valid,
             // so only this one can be the cause.
             d["slots"][0]["color"] = {256, 0, 0};
         },
         "slots[0] \"body\" color", "0 to 255"},
        {"duplicate animation", [](Json& d) { d["animations"].push_back(d["animations"][0]); },
         "animations[1] \"Stand\"", "duplicate animation"},
        {"no duration", [](Json& d) { d["animations"][0].erase("duration"); }, "animations[0] \"Stand\"",
         "missing \"duration\""},
        {"zero duration", [](Json& d) { d["animations"][0]["duration"] = 0; }, "animations[0] \"Stand\"",
         "\"duration\" is out of range"},
        {"negative loop", [](Json& d) { d["animations"][0]["loop"] = -1; }, "animations[0] \"Stand\"", "\"loop\""},
        {"track bone nowhere", [](Json& d) { d["animations"][0]["bones"][0]["bone"] = "leg"; },
         "animations[0] \"Stand\" bones[0]", "\"leg\" is no bone"},
        {"two tracks of a bone", [](Json& d) { d["animations"][0]["bones"].push_back(d["animations"][0]["bones"][0]); },
         "animations[0] \"Stand\" bones[1]", "second track"},
        {"key time back",
         [](Json& d) {
             auto& r = d["animations"][0]["bones"][0]["rotate"];
             // The keys now stand at 0.6 and 0.5. Both lie within the duration of 1, so only the
             // order is wrong, and the blame falls on the later entry, rotate[1].
             r[0]["time"] = 0.6;
         },
         "animations[0] \"Stand\" bones[0] rotate[1]", "time goes back"},
        {"key past the end", [](Json& d) { d["animations"][0]["bones"][0]["translate"][1]["time"] = 1.5; },
         "animations[0] \"Stand\" bones[0] translate[1]", "outside 0..1"},
        {"key before 0", [](Json& d) { d["animations"][0]["bones"][0]["scale"][0]["time"] = -0.1; },
         "animations[0] \"Stand\" bones[0] scale[0]", "outside 0..1"},
        {"key without time", [](Json& d) { d["animations"][0]["bones"][0]["scale"][0].erase("time"); },
         "animations[0] \"Stand\" bones[0] scale[0]", "missing \"time\""},
        {"unknown easing", [](Json& d) { d["animations"][0]["bones"][0]["rotate"][0]["easing"] = "bounce"; },
         "animations[0] \"Stand\" bones[0] rotate[0]", "unknown easing"},
        {"zero rate", [](Json& d) { d["animations"][0]["bones"][0]["translate"][0]["rate"] = 0; },
         "animations[0] \"Stand\" bones[0] translate[0]", "\"rate\""},
        {"unknown key field", [](Json& d) { d["animations"][0]["bones"][0]["rotate"][0]["x"] = 1; },
         "animations[0] \"Stand\" bones[0] rotate[0]", "unknown field \"x\""},
        {"slot track nowhere", [](Json& d) { d["animations"][0]["slots"][0]["slot"] = "hat"; },
         "animations[0] \"Stand\" slots[0]", "\"hat\" is no slot"},
        {"attachment key nowhere", [](Json& d) { d["animations"][0]["slots"][0]["attachment"][0]["name"] = "z"; },
         "animations[0] \"Stand\" slots[0] attachment[0]", "\"z\" is not one of the slot's"},
        {"event back", [](Json& d) { d["animations"][0]["events"][1]["time"] = 0.1; },
         "animations[0] \"Stand\" events[1]", "time goes back"},
        {"event value record", [](Json& d) { d["animations"][0]["events"][0]["value"] = Json::object(); },
         "animations[0] \"Stand\" events[0]", "a text or a number"},
        {"too many bones",
         [](Json& d) {
             // Makes 302 bones with the two already there. The names b0 to b299 are all new, so
             // the duplicate check cannot answer in place of the limit.
             for (int i = 0; i < 300; ++i) d["bones"].push_back({{"name", "b" + std::to_string(i)}});
         },
         "bones", "more than 256"},
    };
    for (const Broken& c : cases) {
        // Built anew for each row, so that one row's change cannot leak into the next.
        Json doc = base();
        c.change(doc);
        try {
            SkeletonLoader::parse(doc.dump(), kFile);
            // Reached only when parse returns. The failure is recorded without leaving the test,
            // so the remaining rows still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SkeletonError& e) {
            const std::string message = e.what();
            // For the "unknown bone field" row this gives anims/t/skeleton.xml: bones[1] "arm".
            // With an empty place only the file name, colon and space are left.
            const std::string head = std::string(kFile) + ": " + c.place;
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means the message begins with the head.
            EXPECT_EQ(message.rfind(head, 0), 0u) << c.what << ": " << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << c.what << ": " << message;
        }
    }
}

TEST_F(SkeletonLoaderTest, RefusesBadBytesAndBounds) {
    struct Raw {
        std::string bytes;
        const char* problem;
    };
    // The 20 nested brackets are well-formed JSON, so only the depth limit can refuse them. The
    // last row is one byte over the size limit; as blanks alone are not JSON either, the expected
    // text shows that the size complaint comes before the syntax one. The number 1e999 is beyond
    // the range of a double.
    const Raw cases[] = {
        {"", "not JSON"},
        {"<skeleton/>", "not JSON"},
        {R"({"format": "qz-skeleton", "version": 1, "bones": [{"name": "r", "x": 1e999}]})", "not JSON"},
        {"[]", "expected a record"},
        {std::string(20, '[') + std::string(20, ']'), "nested deeper than 16"},
        {std::string(SkeletonLoader::kMaxBytes + 1, ' '), "larger than"},
    };
    for (const Raw& c : cases) {
        try {
            SkeletonLoader::parse(c.bytes, kFile);
            ADD_FAILURE() << c.problem << ": accepted";
        } catch (const SkeletonError& e) {
            // These rows have no place to compare, so only the file name is required at the front.
            EXPECT_EQ(std::string(e.what()).rfind(std::string(kFile) + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    // A path without a skeleton ends in the same exception type as bad content, so callers need
    // one handler for both.
    EXPECT_THROW(SkeletonLoader::load("anims/none/skeleton.xml"), SkeletonError);
}

TEST_F(SkeletonLoaderTest, EqualKeyTimesAreAJumpNotAFault) {
    Json doc = base();
    // Moves the second key from 0.5 onto the first at 0. Time may stand still between keys, and
    // only a step back is refused.
    doc["animations"][0]["bones"][0]["rotate"][1]["time"] = 0;
    EXPECT_NO_THROW(SkeletonLoader::parse(doc.dump(), kFile));
}

}  // namespace
