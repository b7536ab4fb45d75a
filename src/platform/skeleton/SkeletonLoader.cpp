/*
 * Turns the bytes of a JSON skeleton document into a SkeletonData whose references between bones,
 * slots and attachments are indexes, or throws a SkeletonError at the first fault. load() finds
 * and reads the file and hands its bytes to parse(), which checks size and nesting before parsing.
 * It then reads bones, slots and animations in that order, because slots look up bones and
 * animation tracks look up both. The helpers ahead of these readers each check one kind of value
 * and take a Context and a `where` text, so that a fault names its file and place.
 */
#include "platform/skeleton/SkeletonLoader.h"

#include <cmath>
#include <initializer_list>
#include <set>

#include "platform/FileUtils.h"
#include "platform/JsonReader.h"
#include "platform/skeleton/SkeletonError.h"

namespace platform {

namespace {

using L = SkeletonLoader;

// Every fault is thrown with the document's file in front of the place and the problem.
struct Context {
    // The name the caller passed, not the full path that load() resolves.
    std::string file;
    // Being noreturn, it lets callers use a value right after its check without an else branch. An
    // empty `where` gives "a.json: no such file", a filled one "a.json: bones[2]: expected a
    // record".
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw SkeletonError(file + ": " + (where.empty() ? "" : where + ": ") + what);
    }
};

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// Builds a place from the outside in: an empty `where` with "bones" and 2 gives bones[2], while
// slots[1] "arm" with "attachments" and 0 gives slots[1] "arm" attachments[0]. Indexes count from
// 0.
std::string at(const std::string& where, const char* list, std::size_t i) {
    return (where.empty() ? "" : where + " ") + list + "[" + std::to_string(i) + "]";
}

// Returns the reference it was given, so the check can wrap an argument; the result lives only as
// long as the parsed document.
const Json& record(const Context& cx, const Json& v, const std::string& where) {
    if (!v.is_object()) cx.fail(where, "expected a record");
    return v;
}

// Without this a misspelt optional field would pass unnoticed and leave its default in force. It
// does not ask for any field to be present; the readers check that themselves.
void onlyFields(const Context& cx, const Json& v, const std::string& where, std::initializer_list<const char*> keys) {
    for (const auto& [key, value] : v.items()) {
        (void)value;
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) cx.fail(where, "unknown field " + inQuotes(key));
    }
}

// An absent optional list reads as an empty one, so callers loop without a special case. A field
// that is present but null is not a list and fails. `most` itself is still allowed.
const Json& list(const Context& cx, const Json& v, const std::string& where, const char* key, std::size_t most,
                 bool required) {
    // Static because the function returns a reference: a local empty array would be gone by the
    // time the caller loops over it.
    static const Json kEmpty = Json::array();
    const auto it = v.find(key);
    if (it == v.end()) {
        if (required) cx.fail(where, "missing " + inQuotes(key));
        return kEmpty;
    }
    const std::string here = (where.empty() ? "" : where + " ") + key;
    if (!it->is_array()) cx.fail(here, "expected a list");
    if (it->size() > most) cx.fail(here, "more than " + std::to_string(most) + " entries");
    return *it;
}

// The fallback is returned as it is, without the range check, so a required number needs its own
// test for presence before this call. Both bounds are inclusive, and a number written as a text is
// refused.
double number(const Context& cx, const Json& v, const std::string& where, const char* key, double fallback,
              double low = -L::kMaxMagnitude, double high = L::kMaxMagnitude) {
    const auto it = v.find(key);
    if (it == v.end()) return fallback;
    if (!it->is_number()) cx.fail(where, inQuotes(key) + " must be a number");
    const double n = it->get<double>();
    // Must come before the range test: a NaN compares false with both bounds and would pass it.
    if (!std::isfinite(n)) cx.fail(where, inQuotes(key) + " is not a finite number");
    if (n < low || n > high) cx.fail(where, inQuotes(key) + " is out of range");
    return n;
}

// Reads any required text field, not just "name". Since an empty text is refused, callers can use
// "" to mean that the field was absent.
std::string name(const Context& cx, const Json& v, const std::string& where, const char* key = "name") {
    const auto it = v.find(key);
    if (it == v.end()) cx.fail(where, "missing " + inQuotes(key));
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        cx.fail(where, inQuotes(key) + " must be a text that is not empty");
    }
    const std::string& s = it->get_ref<const std::string&>();
    // The bound counts bytes, so a letter outside ASCII uses up more than one.
    if (s.size() > L::kMaxNameLength) cx.fail(where, inQuotes(key) + " is longer than the bound");
    return s;
}

// The caller owns `seen`, and with it the scope: names must differ within the list that shares one
// set.
void unique(const Context& cx, std::set<std::string>& seen, const std::string& value, const std::string& where,
            const char* what) {
    if (!seen.insert(value).second) cx.fail(where, std::string("duplicate ") + what + " " + inQuotes(value));
}

// An entry of a named list: its record and name, checked; `where` then names it.
struct Named {
    // Points into the parsed document, so a Named must not outlive it.
    const Json& json;
    std::string name;
    std::string where;
};

// The steps shared by bones, slots, attachments and animations. `where` starts as the index alone,
// since the name is not known to be good yet; once it is, the name is added, and later faults read
// like slots[1] "arm".
Named named(const Context& cx, const Json& entries, std::size_t i, const std::string& parent, const char* listName,
            std::initializer_list<const char*> fields, std::set<std::string>& seen, const char* what) {
    std::string where = at(parent, listName, i);
    const Json& j = record(cx, entries[i], where);
    std::string entryName = name(cx, j, where);
    where += " " + inQuotes(entryName);
    onlyFields(cx, j, where, fields);
    unique(cx, seen, entryName, where, what);
    return {j, std::move(entryName), std::move(where)};
}

// Absent fields give the identity: no offset, no turn and a scale of 1. Negative and zero scales
// pass as long as they are within the magnitude bound.
SkeletonData::Transform transform(const Context& cx, const Json& v, const std::string& where) {
    SkeletonData::Transform t;
    t.x = number(cx, v, where, "x", 0);
    t.y = number(cx, v, where, "y", 0);
    t.rotation = number(cx, v, where, "rotation", 0);
    t.scaleX = number(cx, v, where, "scaleX", 1);
    t.scaleY = number(cx, v, where, "scaleY", 1);
    return t;
}

// A number with a fraction part is refused even when it is whole in value, such as 255.0, because
// the parser holds it as a float. The range is tested on 64 bits before the cast, so 256 fails
// instead of wrapping to 0.
std::uint8_t channel(const Context& cx, const Json& v, const std::string& where) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255) {
        cx.fail(where, "colour channels are whole numbers 0 to 255");
    }
    return static_cast<std::uint8_t>(v.get<std::int64_t>());
}

// Alpha is optional and then opaque: [255, 128, 0] becomes 255, 128, 0, 255.
Color4B color(const Context& cx, const Json& v, const std::string& where) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) cx.fail(where, "a colour is [r, g, b] or [r, g, b, a]");
    return {channel(cx, v[0], where), channel(cx, v[1], where), channel(cx, v[2], where),
            v.size() == 4 ? channel(cx, v[3], where) : static_cast<std::uint8_t>(255)};
}

// Both fields are optional: without them the curve is linear with rate 2. A value for "easing"
// that is not a text takes the same path as an unknown name.
SkeletonData::Curve curve(const Context& cx, const Json& v, const std::string& where) {
    SkeletonData::Curve c;
    if (const auto it = v.find("easing"); it != v.end()) {
        const auto kind = it->is_string() ? Easing::fromName(it->get<std::string>()) : std::nullopt;
        if (!kind) cx.fail(where, "unknown easing (linear, in, out, inout, backin, backout, sineout, instant)");
        c.easing = *kind;
    }
    c.rate = number(cx, v, where, "rate", 2, 0, L::kMaxRate);
    // The range check in number() includes its lower bound, so a rate of exactly 0 has to be
    // refused here.
    if (!(c.rate > 0)) cx.fail(where, "\"rate\" must be above 0");
    return c;
}

// A keyframe's time: inside the animation, never before the one before it.
double keyTime(const Context& cx, const Json& v, const std::string& where, double duration, double& previous) {
    // number() would turn a missing time into 0 without complaint.
    if (!v.contains("time")) cx.fail(where, "missing \"time\"");
    const double t = number(cx, v, where, "time", 0, -L::kMaxDuration, L::kMaxDuration);
    // Both ends count as inside: in an animation of 2 seconds a key at 2 is accepted and one at
    // 2.5 is not.
    if (t < 0 || t > duration) cx.fail(where, "time " + Json(t).dump() + " is outside 0.." + Json(duration).dump());
    // Only a step back fails. Times 0, 1, 1 pass and keep their list order, while 0, 1, 0.5 stops
    // at the third.
    if (t < previous) cx.fail(where, "time goes back (" + Json(t).dump() + " after " + Json(previous).dump() + ")");
    previous = t;
    return t;
}

// Reads one track of any key type: the time is handled here, the rest by `fill`, which also checks
// the key's field names. An absent track gives an empty vector, and `fill` gets a key whose other
// members still have their defaults.
template <class Key, class Fill>
std::vector<Key> keys(const Context& cx, const Json& track, const std::string& where, const char* kind, double duration,
                      Fill fill) {
    std::vector<Key> out;
    const Json& frames = list(cx, track, where, kind, L::kMaxKeyframesPerTrack, false);
    double previous = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string here = at(where, kind, i);
        const Json& k = record(cx, frames[i], here);
        Key key;
        key.time = keyTime(cx, k, here, duration, previous);
        fill(k, here, key);
        out.push_back(key);
    }
    return out;
}

// Works in passes: read each bone and remember its parent's name, turn the names into indexes,
// then check the shape of the tree. Afterwards a parent's index is below its child's, so one
// forward walk over the bones meets parents first.
void readBones(const Context& cx, const Json& doc, SkeletonData& data) {
    const Json& bones = list(cx, doc, "", "bones", L::kMaxBones, true);
    if (bones.empty()) cx.fail("bones", "a skeleton has at least one bone");
    std::set<std::string> seen;
    std::vector<std::string> parents;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const auto [b, boneName, where] = named(
            cx, bones, i, "", "bones", {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY"}, seen, "bone");
        SkeletonData::Bone bone;
        bone.name = boneName;
        bone.setup = transform(cx, b, where);
        // "" marks a root. It cannot clash with a written parent, because name() refuses an empty
        // text; a null parent is refused too, so a root leaves the field out.
        parents.push_back(b.contains("parent") ? name(cx, b, where, "parent") : "");
        data.bones.push_back(bone);
    }
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        if (parents[i].empty()) continue;
        const std::string where = at("", "bones", i) + " " + inQuotes(data.bones[i].name);
        // Looked up only now that the whole list is read, so a parent placed later is found and
        // reported as an order fault instead of as no bone.
        const int parent = data.findBone(parents[i]);
        if (parent < 0) cx.fail(where, "parent " + inQuotes(parents[i]) + " is no bone");
        data.bones[i].parent = parent;
    }
    // A chain of parents longer than the bones has come round again.
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        int p = data.bones[i].parent;
        // Meeting bone i again catches a cycle through it, including a bone that is its own
        // parent. The step count catches a cycle further up: with parents 0 to 1, 1 to 2 and 2 to
        // 1, the walk from 0 goes 1, 2, 1, 2 and never meets 0, and stops once steps reaches 4 for
        // 3 bones.
        for (std::size_t steps = 0; p >= 0; ++steps) {
            if (steps > data.bones.size() || p == static_cast<int>(i)) {
                cx.fail(at("", "bones", i) + " " + inQuotes(data.bones[i].name), "its parents form a cycle");
            }
            p = data.bones[static_cast<std::size_t>(p)].parent;
        }
        // No cycle, but still the wrong order: bone 0 with parent 2 fails here. Equality needs no
        // test, as the walk above has already refused it.
        if (data.bones[i].parent > static_cast<int>(i)) {
            cx.fail(at("", "bones", i) + " " + inQuotes(data.bones[i].name),
                    "parent " + inQuotes(parents[i]) + " must come before its children");
        }
    }
}

// Needs data.bones complete, since each slot must name a bone. The list order is kept, because it
// is the draw order.
void readSlots(const Context& cx, const Json& doc, SkeletonData& data) {
    const Json& slots = list(cx, doc, "", "slots", L::kMaxSlots, false);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto [s, slotName, where] =
            named(cx, slots, i, "", "slots", {"name", "bone", "attachment", "color", "attachments"}, seen, "slot");
        SkeletonData::Slot slot;
        slot.name = slotName;
        const std::string bone = name(cx, s, where, "bone");
        slot.bone = data.findBone(bone);
        if (slot.bone < 0) cx.fail(where, "bone " + inQuotes(bone) + " is no bone");
        if (s.contains("color")) slot.color = color(cx, s["color"], where + " color");
        const Json& attachments = list(cx, s, where, "attachments", L::kMaxAttachmentsPerSlot, false);
        // A fresh set for each slot, so two slots may each have an attachment of the same name.
        std::set<std::string> names;
        for (std::size_t j = 0; j < attachments.size(); ++j) {
            const auto [a, attachmentName, here] =
                named(cx, attachments, j, where, "attachments",
                      {"name", "frame", "x", "y", "rotation", "scaleX", "scaleY"}, names, "attachment");
            SkeletonData::Attachment attachment;
            attachment.name = attachmentName;
            attachment.frame = name(cx, a, here, "frame");
            attachment.transform = transform(cx, a, here);
            slot.attachments.push_back(attachment);
        }
        // Comes after the attachments are read, since the name becomes an index into that list.
        // Absent and null both leave -1, so the slot starts out showing nothing.
        if (s.contains("attachment") && !s["attachment"].is_null()) {
            const std::string shown = name(cx, s, where, "attachment");
            for (std::size_t j = 0; j < slot.attachments.size(); ++j) {
                if (slot.attachments[j].name == shown) slot.attachment = static_cast<int>(j);
            }
            if (slot.attachment < 0) cx.fail(where, "attachment " + inQuotes(shown) + " is not one of the slot's");
        }
        data.slots.push_back(slot);
    }
}

// `duration` bounds the times of the keys and must already be checked. A track may leave out any
// of its three lists, which then stay empty.
SkeletonData::BoneTrack boneTrack(const Context& cx, const Json& t, const std::string& where, const SkeletonData& data,
                                  double duration) {
    SkeletonData::BoneTrack track;
    const std::string bone = name(cx, t, where, "bone");
    track.bone = data.findBone(bone);
    if (track.bone < 0) cx.fail(where, "bone " + inQuotes(bone) + " is no bone");
    onlyFields(cx, t, where, {"bone", "translate", "rotate", "scale"});
    // The fallback is the value that changes nothing: 0 where keys are added to the setup, 1 where
    // they multiply it. A scale key with only "x": 2 therefore gives x 2 and y 1.
    auto vector = [&](const char* kind, double fallback) {
        return keys<SkeletonData::VectorKey>(cx, t, where, kind, duration,
                                             [&](const Json& k, const std::string& here, SkeletonData::VectorKey& key) {
                                                 onlyFields(cx, k, here, {"time", "x", "y", "easing", "rate"});
                                                 key.x = number(cx, k, here, "x", fallback);
                                                 key.y = number(cx, k, here, "y", fallback);
                                                 key.curve = curve(cx, k, here);
                                             });
    };
    track.translate = vector("translate", 0);
    track.scale = vector("scale", 1);
    track.rotate = keys<SkeletonData::AngleKey>(
        cx, t, where, "rotate", duration, [&](const Json& k, const std::string& here, SkeletonData::AngleKey& key) {
            onlyFields(cx, k, here, {"time", "angle", "easing", "rate"});
            key.angle = number(cx, k, here, "angle", 0);
            key.curve = curve(cx, k, here);
        });
    return track;
}

// Needs data.slots complete: the slot's name gives the index, and that slot's own attachments give
// the indexes for the keys.
SkeletonData::SlotTrack slotTrack(const Context& cx, const Json& t, const std::string& where, const SkeletonData& data,
                                  double duration) {
    SkeletonData::SlotTrack track;
    const std::string slotName = name(cx, t, where, "slot");
    track.slot = data.findSlot(slotName);
    if (track.slot < 0) cx.fail(where, "slot " + inQuotes(slotName) + " is no slot");
    onlyFields(cx, t, where, {"slot", "attachment", "color"});
    // Attachment indexes count within this slot's list, so a name that exists only in another slot
    // is refused.
    const SkeletonData::Slot& slot = data.slots[static_cast<std::size_t>(track.slot)];
    track.attachment = keys<SkeletonData::AttachmentKey>(
        cx, t, where, "attachment", duration,
        [&](const Json& k, const std::string& here, SkeletonData::AttachmentKey& key) {
            onlyFields(cx, k, here, {"time", "name"});
            // The field has to be written even to hide the slot, so a forgotten name is not taken
            // for null.
            if (!k.contains("name")) cx.fail(here, "missing \"name\" (null shows nothing)");
            // Leaves the key's attachment at its default of -1, which stands for none.
            if (k["name"].is_null()) return;
            const std::string shown = name(cx, k, here);
            for (std::size_t j = 0; j < slot.attachments.size(); ++j) {
                if (slot.attachments[j].name == shown) key.attachment = static_cast<int>(j);
            }
            if (key.attachment < 0) cx.fail(here, "attachment " + inQuotes(shown) + " is not one of the slot's");
        });
    track.color = keys<SkeletonData::ColorKey>(
        cx, t, where, "color", duration, [&](const Json& k, const std::string& here, SkeletonData::ColorKey& key) {
            onlyFields(cx, k, here, {"time", "color", "easing", "rate"});
            if (!k.contains("color")) cx.fail(here, "missing \"color\"");
            key.color = color(cx, k["color"], here);
            key.curve = curve(cx, k, here);
        });
    return track;
}

// Runs last, with bones and slots already in `data`. Within an animation the duration is read
// before the tracks and events, because their times are checked against it.
void readAnimations(const Context& cx, const Json& doc, SkeletonData& data) {
    const Json& animations = list(cx, doc, "", "animations", L::kMaxAnimations, false);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < animations.size(); ++i) {
        const auto [a, animationName, where] =
            named(cx, animations, i, "", "animations", {"name", "duration", "loop", "bones", "slots", "events"}, seen,
                  "animation");
        SkeletonData::Animation anim;
        anim.name = animationName;
        // Tested apart from the range, which number() does not apply to its fallback: a missing
        // duration would otherwise become 0.
        if (!a.contains("duration")) cx.fail(where, "missing \"duration\"");
        anim.duration = number(cx, a, where, "duration", 0, L::kMinDuration, L::kMaxDuration);
        if (const auto loop = a.find("loop"); loop != a.end()) {
            // Tested on 64 bits before the cast to int, so a large count is refused rather than
            // cut down to a smaller one.
            if (!loop->is_number_integer() || loop->get<std::int64_t>() < 0 ||
                loop->get<std::int64_t>() > L::kMaxLoop) {
                cx.fail(where, "\"loop\" is a whole number from 0 (for ever) to " + std::to_string(L::kMaxLoop));
            }
            anim.loop = static_cast<int>(loop->get<std::int64_t>());
        }

        const Json& bones = list(cx, a, where, "bones", L::kMaxBones, false);
        // Holds resolved indexes, not names. One track for each bone means that playback never has
        // to choose between two.
        std::set<int> tracked;
        for (std::size_t j = 0; j < bones.size(); ++j) {
            const std::string here = at(where, "bones", j);
            anim.bones.push_back(boneTrack(cx, record(cx, bones[j], here), here, data, anim.duration));
            if (!tracked.insert(anim.bones.back().bone).second) cx.fail(here, "a second track for the same bone");
        }
        const Json& slots = list(cx, a, where, "slots", L::kMaxSlots, false);
        // Bone and slot indexes both start at 0, so without this a track for slot 0 would clash
        // with one for bone 0.
        tracked.clear();
        for (std::size_t j = 0; j < slots.size(); ++j) {
            const std::string here = at(where, "slots", j);
            anim.slots.push_back(slotTrack(cx, record(cx, slots[j], here), here, data, anim.duration));
            if (!tracked.insert(anim.slots.back().slot).second) cx.fail(here, "a second track for the same slot");
        }
        const Json& events = list(cx, a, where, "events", L::kMaxEventsPerAnimation, false);
        // Events have a time order of their own, starting at 0 and independent of the tracks.
        // Several may share one time.
        double previous = 0;
        for (std::size_t j = 0; j < events.size(); ++j) {
            const std::string here = at(where, "events", j);
            const Json& e = record(cx, events[j], here);
            onlyFields(cx, e, here, {"time", "name", "value"});
            SkeletonData::Event event;
            event.time = keyTime(cx, e, here, anim.duration, previous);
            event.name = name(cx, e, here);
            // An absent value stays null, the same as a written null. Booleans, lists and records
            // are refused; the length bound applies to texts only.
            if (const auto v = e.find("value"); v != e.end()) {
                if (v->is_string()) {
                    if (v->get_ref<const std::string&>().size() > L::kMaxNameLength) {
                        cx.fail(here, "\"value\" is longer than the bound");
                    }
                } else if (!v->is_number() && !v->is_null()) {
                    cx.fail(here, "\"value\" is a text or a number");
                }
                event.value = *v;
            }
            anim.events.push_back(event);
        }
        data.animations.push_back(std::move(anim));
    }
}

}  // namespace

// Faults of finding and reading the file come out as SkeletonError too, so callers have one type
// to catch for these and for a bad document.
std::shared_ptr<SkeletonData> SkeletonLoader::load(const std::string& file) {
    const Context cx{file};
    FileUtils& files = FileUtils::shared();
    const std::string path = files.fullPathForFilename(file);
    if (path.empty()) cx.fail("", "no such file");
    std::string bytes;
    try {
        bytes = files.getStringFromFile(path);
    } catch (const std::exception& e) {
        // Replaces the reader's exception with one that names the document and keeps the reader's
        // own words at the end.
        cx.fail("", std::string("cannot be read: ") + e.what());
    }
    return parse(bytes, file);
}

// `file` is not opened here; it only labels the messages and is stored in the data.
std::shared_ptr<SkeletonData> SkeletonLoader::parse(const std::string& bytes, const std::string& file) {
    const Context cx{file};
    // Size and nesting are measured on the raw bytes, so a document beyond either bound is refused
    // before the parser builds anything from it.
    if (bytes.size() > kMaxBytes) cx.fail("", "larger than " + std::to_string(kMaxBytes) + " bytes");
    if (JsonReader::tooDeepAt(bytes, kMaxNesting) != std::string_view::npos)
        cx.fail("", "nested deeper than " + std::to_string(kMaxNesting));
    Json doc;
    try {
        doc = Json::parse(bytes);
    } catch (const Json::exception& e) {
        // The parser's words say where (and name a number too large to be finite).
        cx.fail("", std::string("not JSON (a skeleton is a \"qz-skeleton\" JSON document): ") + e.what());
    }
    // Must come before the value() calls, which throw the JSON library's own type error when the
    // document is a list or a plain value.
    record(cx, doc, "");
    // A missing field reads as null, which differs from the expected value, so absent and wrong
    // end in the same message. The same holds for the version.
    if (doc.value("format", Json()) != kFormat) cx.fail("", "\"format\" is not \"qz-skeleton\"");
    if (doc.value("version", Json()) != kVersion) cx.fail("", "unsupported \"version\" (1 is read)");
    // After the version test, so a document of another version is reported as such and not by the
    // first field unknown here.
    onlyFields(cx, doc, "", {"format", "version", "name", "bones", "slots", "animations"});
    auto data = std::make_shared<SkeletonData>();
    data->file = file;
    // Optional, but not empty when given; without it the data's name stays empty.
    if (doc.contains("name")) data->name = name(cx, doc, "");
    // Keep this order: each reader looks names up in what the ones before it have filled. If one
    // throws, the half-filled data is released and the caller gets nothing.
    readBones(cx, doc, *data);
    readSlots(cx, doc, *data);
    readAnimations(cx, doc, *data);
    return data;
}

}  // namespace platform
