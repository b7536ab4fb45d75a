/*
 * Decodes AMF3 by recursive descent: readValue takes a marker and passes on to the method for that
 * type, and containers come back to it for their contents. Strings, traits and objects are entered
 * in tables in wire order, and later references name them by index. Object entries point at
 * containers already handed out, so those values must stay alive until reading ends; kept_ holds
 * the ones that would be lost. A container goes through begin, enter, its contents, finish and
 * leave, while charge counts the estimated size against the bound.
 */
#include "platform/Amf3Reader.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace platform::amf3 {

namespace {

enum Marker : std::uint8_t {
    kUndefined = 0x00,
    kNull = 0x01,
    kFalse = 0x02,
    kTrue = 0x03,
    kInteger = 0x04,
    kDouble = 0x05,
    kString = 0x06,
    kXmlDoc = 0x07,
    kDate = 0x08,
    kArray = 0x09,
    kObject = 0x0A,
    kXml = 0x0B,
    kByteArray = 0x0C,
    kVectorInt = 0x0D,
    kVectorUint = 0x0E,
    kVectorDouble = 0x0F,
    kVectorObject = 0x10,
    kDictionary = 0x11,
};

// What the output bound counts: rough heap bytes of a value, of a string's payload beyond its
// text, and of an object member beyond its name's text.
constexpr std::size_t kNodeCost = 16;
// A string value "abc" thus counts 16 + 32 + 3 = 51.
constexpr std::size_t kStringCost = 32;
// A member "id" that holds an integer counts 48 + 2 + 16 = 66.
constexpr std::size_t kMemberCost = 48;

// Absolute, not per input byte: a large input (a big string as padding) would otherwise let its
// references expand to gigabytes.
constexpr std::size_t kDefaultLimit = std::size_t{64} << 20;

// Room made up front for an object's members from the count its header claims, at most this
// many: a claim is only checked against the input left, and nested objects could each claim it.
constexpr std::size_t kMaxReserve = 256;

// A number into `target`, in place when it holds one of the same type.
template <class Number>
void putNumber(Json& target, Json::value_t type, Number value) {
    // get_ptr gives null for another type, so the tag is compared first.
    if (target.type() == type) {
        *target.get_ptr<Number*>() = value;
    } else {
        target = value;
    }
}

std::string hex(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return std::string("0x") + kDigits[b >> 4] + kDigits[b & 15];
}

}  // namespace

// The reader keeps pointers into `bytes`, so the buffer must outlive it.
Amf3Reader::Amf3Reader(std::span<const std::uint8_t> bytes, const Limits& limits)
    : begin_(bytes.data()),
      pos_(bytes.data()),
      end_(bytes.data() + bytes.size()),
      maxDepth_(limits.maxDepth),
      limit_(limits.maxOutput != 0 ? limits.maxOutput : kDefaultLimit) {}

void Amf3Reader::fail(const std::string& what) const {
    throw DecodeError("amf3: " + what + " at offset " + std::to_string(position()));
}

void Amf3Reader::failTruncated(const char* what) const {
    fail(std::string("truncated input in ") + what);
}

void Amf3Reader::failBeyond(std::size_t count, const char* what) const {
    fail(std::string(what) + " of " + std::to_string(count) + " bytes goes beyond the input (" +
         std::to_string(left()) + " left)");
}

void Amf3Reader::failBound() const {
    fail("decoded value over the bound of " + std::to_string(limit_) + " bytes");
}

std::string_view Amf3Reader::readStringRef() {
    const std::uint32_t header = readU29("a string header");
    // The low bit tells a reference from inline text, and the rest is the index or the byte
    // length: header 7 announces three bytes of text, header 2 names table entry 1.
    if ((header & 1) == 0) {
        const std::uint32_t index = header >> 1;
        if (index >= strings_.size()) {
            fail("bad string reference index " + std::to_string(index) + " (table has " +
                 std::to_string(strings_.size()) + ")");
        }
        return strings_[index];
    }
    const std::string_view text = readBytes(header >> 1, "a string");
    if (!text.empty()) strings_.push_back(text);  // the empty string is never referenced
    return text;
}

void Amf3Reader::enter() {
    // With a bound of 64, the 64th nested container passes and the 65th fails.
    if (++depth_ > maxDepth_) fail("nesting deeper than " + std::to_string(maxDepth_) + " levels");
}

// The slot is taken before the contents are read because the wire numbers objects in the order
// they start: an outer array is 0 and the first one inside it is 1. Callers keep the index, not a
// reference, since nested values grow the table. Until finish, `cost` holds the running total at
// the start.
std::size_t Amf3Reader::begin() {
    objects_.emplace_back();
    objects_.back().cost = used_;
    return objects_.size() - 1;
}

void Amf3Reader::finish(std::size_t index) {
    // The value's own node was charged before it began.
    objects_[index].cost = used_ - objects_[index].cost + kNodeCost;
}

// Resolves a back-reference by copying the finished value. The entry's kind decides the type of
// the result, not the marker that led here.
Json Amf3Reader::reference(std::uint32_t header) {
    const std::uint32_t index = header >> 1;
    if (index >= objects_.size()) {
        fail("bad object reference index " + std::to_string(index) + " (table has " + std::to_string(objects_.size()) +
             ")");
    }
    const Entry& entry = objects_[index];
    // An entry gets its kind only when its contents are complete, so a pending one encloses the
    // place being read, and copying it could not end.
    if (entry.kind == Entry::Kind::Pending) {
        fail("reference cycle: object " + std::to_string(index) + " refers to itself or to an ancestor");
    }
    // Such an array was passed to the caller element by element, so there is no whole value here
    // to copy.
    if (entry.kind == Entry::Kind::InPlace) {
        fail("object reference " + std::to_string(index) + " names an array that was read in place");
    }
    // The node of this value was already charged by readValue, so an entry of cost 66 adds 50.
    // Charging before the copy stops a few bytes of references from building something past the
    // bound.
    charge(entry.cost - kNodeCost);
    switch (entry.kind) {
        case Entry::Kind::Array: {
            Json copy(Json::value_t::array);
            copy.get_ref<Json::array_t&>() = *entry.array;
            return copy;
        }
        case Entry::Kind::Object: {
            Json copy(Json::value_t::object);
            copy.get_ref<Json::object_t&>() = *entry.object;
            return copy;
        }
        case Entry::Kind::String:
            return Json(*entry.string);
        case Entry::Kind::Binary: {
            Json copy = Json::binary({});
            copy.get_binary() = *entry.binary;
            return copy;
        }
        case Entry::Kind::Number:
        case Entry::Kind::Pending:
        case Entry::Kind::InPlace:
            break;
    }
    // Only a number gets here: the other kinds have returned or failed above.
    return Json(entry.number);
}

void Amf3Reader::readMember(Json::object_t& members, std::string name) {
    charge(kMemberCost + name.size());
    Json value = readValue();
    put(members, std::move(name), std::move(value));
}

void Amf3Reader::endObject(std::size_t index, Json::object_t& members) {
    // leave has not run yet, so depth_ still selects this object's own late members. When there
    // are none, `members` is already in order and needs no rebuilding.
    if (depth_ < unordered_.size() && !unordered_[depth_].empty()) {
        auto& late = unordered_[depth_];
        std::vector<std::pair<std::string, Json>> all;
        all.reserve(members.size() + late.size());
        // Appended members go first and late ones after them. put appends a name only if it is
        // greater than the last, so a name that was once late cannot be appended afterwards; a
        // late value was therefore read after an appended one of the same name.
        for (auto& member : members) all.emplace_back(member.first, std::move(member.second));
        // Of equal names the one read last wins; the ones it replaces may still be referenced.
        for (auto& member : late) all.push_back(std::move(member));
        late.clear();
        // Replaced values move to kept_ because entries of the object table may point into them.
        members.assign_members(all, [this](Json&& lost) { kept_.push_back(std::move(lost)); });
    }
    objects_[index].kind = Entry::Kind::Object;
    objects_[index].object = &members;
    finish(index);
    leave();
}

void Amf3Reader::put(Json::object_t& members, std::string name, Json value) {
    // Members mostly come in name order (every object this encoder writes does): those append.
    if (members.empty() || members.rbegin()->first < name) {
        members.try_emplace(members.end(), std::move(name), std::move(value));
        return;
    }
    while (unordered_.size() <= depth_) unordered_.emplace_back();
    // Names that are smaller or repeated wait here for endObject. Reading b, a, c appends b and c
    // and sets a aside. The list is chosen by depth, so an object nested between two members does
    // not mix its names with its parent's.
    unordered_[depth_].emplace_back(std::move(name), std::move(value));
}

void Amf3Reader::readElement(Json::array_t& items) {
    readInto(items.emplace_back());
}

Json Amf3Reader::readValue() {
    const std::uint8_t marker = byte("a value marker");
    // The node is charged here for all types, so the methods below charge only what they hold
    // beyond it.
    charge(kNodeCost);
    switch (marker) {
        case kUndefined:
        case kNull:
            return Json(nullptr);
        case kFalse:
            return Json(false);
        case kTrue:
            return Json(true);
        case kInteger:
            return Json(readInteger());
        case kDouble:
            return Json(readDouble("a double"));
        case kString:
            return readString();
        case kXmlDoc:
        case kXml:
            return readXml();
        case kDate:
            return readDate();
        case kArray:
            return readArray();
        case kObject:
            return readObject();
        case kByteArray:
            return readByteArray();
        case kVectorInt:
        case kVectorUint:
        case kVectorDouble:
            return readNumberVector(marker);
        case kVectorObject:
            return readObjectVector();
        case kDictionary:
            return readDictionary();
        default:
            // Steps back so that the offset in the message is that of the marker itself.
            --pos_;
            fail("bad marker " + hex(marker));
    }
}

// Opens a plain array for a caller that reads the elements itself, and returns their count. The
// bytes 09 05 01 give 2. For anything else the position is restored and nothing has been charged
// or entered, so the value can still be read by readValue. After a count, the caller has to read
// that many elements and then leave the level that enter opened.
std::optional<std::size_t> Amf3Reader::enterDenseArray() {
    const std::uint8_t* const start = pos_;
    if (pos_ == end_ || *pos_ != kArray) return std::nullopt;
    ++pos_;
    const std::uint32_t header = readU29("an array header");
    // A reference, or an associative part (its first key is not the inline empty string).
    if ((header & 1) == 0 || pos_ == end_ || *pos_ != 0x01) {
        pos_ = start;
        return std::nullopt;
    }
    ++pos_;
    // readValue did not see this marker, so the node is charged here.
    charge(kNodeCost);
    const std::size_t dense = header >> 1;
    if (dense > left()) fail("array length " + std::to_string(dense) + " goes beyond the input");
    // The array must take its slot even though it cannot be copied, or the indices of all later
    // objects would be off by one.
    objects_.emplace_back().kind = Entry::Kind::InPlace;
    enter();
    return dense;
}

void Amf3Reader::readInto(Json& target) {
    // The common scalars are built in place; the rest go through readValue.
    if (pos_ == end_) failTruncated("a value marker");
    // The marker is only looked at here; the default case leaves it for readValue, which consumes
    // it and charges the node itself.
    switch (*pos_) {
        case kInteger:
            ++pos_;
            charge(kNodeCost);
            putNumber<Json::number_integer_t>(target, Json::value_t::number_integer, readInteger());
            return;
        case kDouble:
            ++pos_;
            charge(kNodeCost);
            putNumber<Json::number_float_t>(target, Json::value_t::number_float, readDouble("a double"));
            return;
        case kString: {
            ++pos_;
            charge(kNodeCost);
            const std::string_view text = readStringRef();
            charge(kStringCost + text.size());
            if (target.is_string()) {
                // Assigning into the old string can reuse its capacity when the target is
                // recycled.
                target.get_ref<Json::string_t&>().assign(text);
            } else {
                target = std::string(text);
            }
            return;
        }
        default:
            target = readValue();
    }
}

Json Amf3Reader::readString() {
    // Strings are shared through their own table, so they take no slot among the objects.
    const std::string_view text = readStringRef();
    charge(kStringCost + text.size());
    return Json(std::string(text));
}

Json Amf3Reader::readXml() {
    const std::uint32_t header = readU29("an XML header");
    if ((header & 1) == 0) return reference(header);
    // Unlike a string, an XML text counts as an object: it is entered in the object table and not
    // in the string table.
    const std::size_t index = begin();
    const std::string_view text = readBytes(header >> 1, "an XML text");
    charge(kStringCost + text.size());
    Json out(std::string{text});
    objects_[index].kind = Entry::Kind::String;
    objects_[index].string = &out.get_ref<const Json::string_t&>();
    finish(index);
    return out;
}

Json Amf3Reader::readDate() {
    const std::uint32_t header = readU29("a date header");
    if ((header & 1) == 0) return reference(header);
    const std::size_t index = begin();
    const double ms = readDouble("a date");
    objects_[index].kind = Entry::Kind::Number;
    // A date becomes its plain millisecond number, and a reference to it yields the same number.
    objects_[index].number = ms;
    finish(index);
    return Json(ms);
}

Json Amf3Reader::readArray() {
    const std::uint32_t header = readU29("an array header");
    if ((header & 1) == 0) return reference(header);
    const std::size_t dense = header >> 1;
    // Every element takes at least one byte: a longer claim cannot be honest.
    if (dense > left()) fail("array length " + std::to_string(dense) + " goes beyond the input");
    const std::size_t index = begin();
    enter();
    std::string_view key = readStringRef();
    // An empty first key means that there is no associative part, so the value stays an array.
    if (key.empty()) {
        Json out(Json::value_t::array);
        auto& items = out.get_ref<Json::array_t&>();
        items.reserve(dense);
        for (std::size_t i = 0; i < dense; ++i) readElement(items);
        objects_[index].kind = Entry::Kind::Array;
        objects_[index].array = &items;
        finish(index);
        leave();
        return out;
    }
    // With an associative part the array is an object; the dense elements join it under their indices.
    Json out(Json::value_t::object);
    auto& members = out.get_ref<Json::object_t&>();
    while (!key.empty()) {
        readMember(members, std::string(key));
        key = readStringRef();
    }
    // Dense elements follow the named ones on the wire, so element 0 replaces a member named "0".
    // Names compare as text: "10" sorts before "9" and goes through the late list.
    for (std::size_t i = 0; i < dense; ++i) {
        readMember(members, std::to_string(i));
    }
    endObject(index, members);
    return out;
}

Json Amf3Reader::readObject() {
    const std::uint32_t header = readU29("an object header");
    if ((header & 1) == 0) return reference(header);
    Trait trait;
    // Bit 1 tells an inline trait from a reference to an earlier one: header 5 names trait 1. For
    // an inline trait, bit 2 marks an externalizable class, bit 3 a dynamic one, and the rest is
    // the sealed count, so header 0x23 means two sealed members and no dynamic ones.
    if ((header & 2) == 0) {
        const std::uint32_t traitIndex = header >> 2;
        if (traitIndex >= traits_.size()) {
            fail("bad trait reference index " + std::to_string(traitIndex) + " (table has " +
                 std::to_string(traits_.size()) + ")");
        }
        trait = traits_[traitIndex];
    } else {
        const bool externalizable = (header & 4) != 0;
        trait.dynamic = (header & 8) != 0;
        trait.sealedCount = header >> 4;
        trait.className = readStringRef();
        // The class itself defines the layout of such a body, so it can be neither read nor
        // skipped. The name is read first so that the message can give it.
        if (externalizable) {
            fail("externalizable class \"" + std::string(trait.className) + "\" is not supported");
        }
        if (trait.sealedCount > left()) {
            fail("sealed member count " + std::to_string(trait.sealedCount) + " goes beyond the input");
        }
        // The sealed names of all traits share one list, and a trait keeps only its start and
        // count. That makes traits cheap to copy and keeps them valid while the list grows.
        trait.firstSealed = sealedNames_.size();
        for (std::size_t i = 0; i < trait.sealedCount; ++i) {
            const std::string_view name = readStringRef();
            if (name.empty()) fail("empty sealed member name");
            sealedNames_.push_back(name);
        }
        traits_.push_back(trait);
    }
    // Checked again for a referenced trait: its names take no input this time, but each member
    // value still needs at least one byte.
    if (trait.sealedCount > left()) {
        fail("sealed member count " + std::to_string(trait.sealedCount) + " goes beyond the input");
    }
    const std::size_t index = begin();
    enter();
    Json out(Json::value_t::object);
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(std::min(trait.sealedCount, kMaxReserve));
    for (std::size_t i = 0; i < trait.sealedCount; ++i) {
        // Sealed values come without names, in the order the trait listed them.
        readMember(members, std::string(sealedNames_[trait.firstSealed + i]));
    }
    if (trait.dynamic) {
        // Dynamic members are name and value pairs, ended by an empty name.
        for (std::string_view name = readStringRef(); !name.empty(); name = readStringRef()) {
            readMember(members, std::string(name));
        }
    }
    endObject(index, members);
    return out;
}

Json Amf3Reader::readByteArray() {
    const std::uint32_t header = readU29("a ByteArray header");
    if ((header & 1) == 0) return reference(header);
    const std::size_t index = begin();
    const std::string_view bytes = readBytes(header >> 1, "a ByteArray");
    charge(kStringCost + bytes.size());
    Json out = Json::binary(Json::binary_t::container_type(bytes.begin(), bytes.end()));
    objects_[index].kind = Entry::Kind::Binary;
    objects_[index].binary = &out.get_binary();
    finish(index);
    return out;
}

Json Amf3Reader::readNumberVector(std::uint8_t marker) {
    const std::uint32_t header = readU29("a vector header");
    if ((header & 1) == 0) return reference(header);
    const std::size_t count = header >> 1;
    byte("a vector");  // the fixed-length flag means nothing here
    const std::size_t width = marker == kVectorDouble ? 8 : 4;
    // Elements have a fixed width, so the whole run is checked once, and the loop can then read
    // from pos_ without testing each element.
    need(count * width, "a vector");
    const std::size_t index = begin();
    enter();
    // Charged in one go before the reserve, so a vector over the bound fails before its memory is
    // taken.
    charge(count * kNodeCost);
    Json out(Json::value_t::array);
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (marker == kVectorDouble) {
            items.emplace_back(readDouble("a vector"));
            continue;
        }
        // The bytes are big-endian, whatever the machine's own order.
        const std::uint32_t bits = (std::uint32_t{pos_[0]} << 24) | (std::uint32_t{pos_[1]} << 16) |
                                   (std::uint32_t{pos_[2]} << 8) | std::uint32_t{pos_[3]};
        pos_ += 4;
        if (marker == kVectorInt) {
            // Going through the signed 32-bit type keeps the sign: FF FF FF FF is -1 here and
            // 4294967295 in the unsigned case below.
            items.emplace_back(static_cast<std::int64_t>(static_cast<std::int32_t>(bits)));
        } else {
            items.emplace_back(static_cast<std::int64_t>(bits));
        }
    }
    objects_[index].kind = Entry::Kind::Array;
    objects_[index].array = &items;
    finish(index);
    leave();
    return out;
}

Json Amf3Reader::readObjectVector() {
    const std::uint32_t header = readU29("a vector header");
    if ((header & 1) == 0) return reference(header);
    const std::size_t count = header >> 1;
    byte("a vector");  // the fixed-length flag
    // It still has to be read, as it may add an entry to the string table that later references
    // count on.
    readStringRef();   // the element type's name is not kept
    if (count > left()) fail("vector length " + std::to_string(count) + " goes beyond the input");
    const std::size_t index = begin();
    enter();
    Json out(Json::value_t::array);
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) readElement(items);
    objects_[index].kind = Entry::Kind::Array;
    objects_[index].array = &items;
    finish(index);
    leave();
    return out;
}

Json Amf3Reader::readDictionary() {
    const std::uint32_t header = readU29("a dictionary header");
    if ((header & 1) == 0) return reference(header);
    const std::size_t count = header >> 1;
    byte("a dictionary");  // the weak-keys flag
    // A key and a value take at least one byte each, hence half of what is left.
    if (count > left() / 2) fail("dictionary size " + std::to_string(count) + " goes beyond the input");
    const std::size_t index = begin();
    enter();
    Json out(Json::value_t::object);
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(std::min(count, kMaxReserve));
    for (std::size_t i = 0; i < count; ++i) {
        Json key = readValue();
        std::string name =
            key.is_string() ? key.get<std::string>() : key.dump(-1, ' ', false, Json::error_handler_t::replace);
        charge(kMemberCost + name.size());
        // The key may be an object that later references name, even in its own value, so it is
        // kept alive before the value is read.
        kept_.push_back(std::move(key));
        Json value = readValue();
        put(members, std::move(name), std::move(value));
    }
    endObject(index, members);
    return out;
}

}  // namespace platform::amf3
