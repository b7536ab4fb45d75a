#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Amf3.h"
#include "platform/Json.h"

namespace platform::amf3 {

// Reads AMF3 values straight into Json. The string and trait tables are views into the input;
// the object table points at the payloads of values already built, so a reference is one copy.
class Amf3Reader {
public:
    Amf3Reader(std::span<const std::uint8_t> bytes, const Limits& limits);

    Json readValue();
    std::size_t position() const { return static_cast<std::size_t>(pos_ - begin_); }
    // The estimate of the decoded size that the output bound counts, so far.
    std::size_t decodedSize() const { return used_; }

    // Pull reading, for a caller that knows the shape of what comes (the protocol's replies). When
    // the next value is an array written out in place with a dense part only, it is entered without
    // being built (counted against the bounds as readValue would) and its length is returned;
    // otherwise nothing is read. Its elements are then read one by one, and leaveArray ends it. A
    // later reference to an array read this way is refused: such input is the generic reader's.
    std::optional<std::size_t> enterDenseArray();
    void leaveArray() { leave(); }
    // Reads the next value into `target`: an integer or double overwrites a number of its type in
    // place, a string keeps the storage of the string `target` holds; anything else is readValue's.
    void readInto(Json& target);

private:
    struct Trait {
        std::string_view className;
        std::size_t firstSealed = 0;
        std::size_t sealedCount = 0;
        bool dynamic = false;
    };
    // One entry per complex value (array, object, date, XML, ByteArray, vector, dictionary), made
    // when its reading starts; a reference to an entry not yet finished is a cycle.
    struct Entry {
        enum class Kind : std::uint8_t { Pending, Array, Object, String, Binary, Number, InPlace };
        Kind kind = Kind::Pending;
        union {
            const Json::array_t* array;
            const Json::object_t* object;
            const Json::string_t* string;
            const Json::binary_t* binary;
            double number;
        };
        std::size_t cost = 0;  // while pending: the bytes used when it began
        Entry() : array(nullptr) {}
    };

    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void failTruncated(const char* what) const;
    [[noreturn]] void failBeyond(std::size_t count, const char* what) const;
    [[noreturn]] void failBound() const;
    std::size_t left() const { return static_cast<std::size_t>(end_ - pos_); }
    void need(std::size_t count, const char* what) const {
        if (count > left()) failBeyond(count, what);
    }
    std::uint8_t byte(const char* what) {
        if (pos_ == end_) failTruncated(what);
        return *pos_++;
    }
    std::uint32_t readU29(const char* what) {
        // Up to three bytes of 7 bits with a continuation bit, then one byte of all 8 bits.
        std::uint32_t value = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t b = byte(what);
            if ((b & 0x80) == 0) return (value << 7) | b;
            value = (value << 7) | (b & 0x7F);
        }
        return (value << 8) | byte(what);
    }
    double readDouble(const char* what) {
        if (left() < 8) failTruncated(what);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | pos_[i];
        pos_ += 8;
        return std::bit_cast<double>(bits);
    }
    std::string_view readBytes(std::size_t count, const char* what) {
        need(count, what);
        std::string_view view(reinterpret_cast<const char*>(pos_), count);
        pos_ += count;
        return view;
    }
    std::int64_t readInteger() {
        // 29-bit two's complement.
        const std::uint32_t raw = readU29("an integer");
        return static_cast<std::int64_t>(raw) - ((raw & 0x10000000u) != 0 ? 0x20000000 : 0);
    }
    std::string_view readStringRef();
    void charge(std::size_t cost) {
        if (cost > limit_ - used_) failBound();
        used_ += cost;
    }
    void enter();
    void leave() { --depth_; }
    std::size_t begin();
    void finish(std::size_t index);
    Json reference(std::uint32_t header);
    void put(Json::object_t& members, std::string name, Json value);
    // Reads one member's value and puts it under `name`, counting it against the output bound.
    void readMember(Json::object_t& members, std::string name);
    // Marks the object at `index` complete: later references to it resolve to `members`.
    void endObject(std::size_t index, Json::object_t& members);

    void readElement(Json::array_t& items);
    Json readString();
    Json readXml();
    Json readDate();
    Json readArray();
    Json readObject();
    Json readByteArray();
    Json readNumberVector(std::uint8_t marker);
    Json readObjectVector();
    Json readDictionary();

    const std::uint8_t* begin_;
    const std::uint8_t* pos_;
    const std::uint8_t* end_;
    std::size_t maxDepth_;
    std::size_t limit_;
    std::size_t used_ = 0;
    std::size_t depth_ = 0;
    std::vector<std::string_view> strings_;
    std::vector<Trait> traits_;
    std::vector<std::string_view> sealedNames_;
    std::vector<Entry> objects_;
    // Values dropped from the output (dictionary keys, replaced duplicate members) whose payloads
    // the object table may still point at.
    std::vector<Json> kept_;
    // Per open object (by depth), members that came out of name order: they join the object
    // sorted, once, when it ends (placing each as it came would move the members after it).
    // Only touched between reads of values, so growing it never moves one in use.
    std::vector<std::vector<std::pair<std::string, Json>>> unordered_;
};

}  // namespace platform::amf3
