/*
 * Turns a Json tree into AMF3 bytes by one recursive walk, in which write picks the form for each
 * node and the helpers append markers, lengths and payloads to the caller's buffer. The string
 * table and the written-trait flag last as long as the writer, so successive write calls continue
 * one stream and may refer back to earlier ones. Arrays, objects and ByteArrays are written out in
 * full each time. An EncodeError leaves the bytes appended so far in the buffer.
 */
#include "platform/Amf3Writer.h"

#include <bit>
#include <cmath>
#include <string>

#include "platform/Amf3.h"

namespace platform::amf3 {

namespace {

constexpr std::int64_t kIntMin = -(std::int64_t{1} << 28);
constexpr std::int64_t kIntMax = (std::int64_t{1} << 28) - 1;
constexpr std::uint32_t kU29Max = (std::uint32_t{1} << 29) - 1;
// A length shares its U29 with a low flag bit, which leaves 28 bits for the count.
constexpr std::size_t kLengthMax = (std::size_t{1} << 28) - 1;

}  // namespace

// Seven bits go in each byte, highest first, with the top bit set while more follow: 300 becomes
// 0x82 0x2C.
void Amf3Writer::writeU29(std::uint32_t value) {
    if (value < 0x80) {
        out_.push_back(static_cast<std::uint8_t>(value));
    } else if (value < 0x4000) {
        out_.push_back(static_cast<std::uint8_t>((value >> 7) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(value & 0x7F));
    } else if (value < 0x200000) {
        out_.push_back(static_cast<std::uint8_t>((value >> 14) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(((value >> 7) & 0x7F) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(value & 0x7F));
    } else {
        // A fourth byte carries eight bits and no continuation flag, hence shifts of 22, 15 and 8
        // where a seven-bit step would give 21, 14 and 7. 0x200000 becomes 80 C0 80 00.
        value &= kU29Max;
        out_.push_back(static_cast<std::uint8_t>((value >> 22) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(((value >> 15) & 0x7F) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(((value >> 8) & 0x7F) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
}

void Amf3Writer::writeLength(std::size_t length, const char* what) {
    // The check comes before the narrowing cast, which would otherwise silently cut a large size.
    if (length > kLengthMax) {
        throw EncodeError("amf3: " + std::string(what) + " of " + std::to_string(length) +
                          " is too long for AMF3 (at most " + std::to_string(kLengthMax) + ")");
    }
    // The set low bit means the content follows inline, while a clear one marks a reference.
    // Length 5 is sent as 11.
    writeU29(static_cast<std::uint32_t>(length << 1 | 1));
}

void Amf3Writer::writeInteger(std::int64_t value) {
    if (value < kIntMin || value > kIntMax) {
        writeDouble(static_cast<double>(value));
        return;
    }
    out_.push_back(0x04);
    // Masking keeps the low 29 bits of the two's complement form, so -1 becomes 0x1FFFFFFF, which
    // the reader sign-extends back.
    writeU29(static_cast<std::uint32_t>(value) & kU29Max);
}

// This and writeInteger hand values to each other, but never in a circle: both test the same
// range, so a number refused there cannot come back from here. 3.0 is written as 04 03, while 3.5,
// NaN and infinities keep all eight bytes, most significant first.
void Amf3Writer::writeDouble(double value) {
    // A whole number in the 29-bit range goes as an integer, whatever type it came in.
    if (std::isfinite(value) && value >= static_cast<double>(kIntMin) && value <= static_cast<double>(kIntMax) &&
        std::trunc(value) == value) {
        writeInteger(static_cast<std::int64_t>(value));
        return;
    }
    out_.push_back(0x05);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 56; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// Writes no 0x06 marker, because member names go without one; write adds it for string values.
void Amf3Writer::writeText(std::string_view text) {
    // The empty string is always inline and takes no table index, so nextString_ must not advance
    // here.
    if (text.empty()) {
        out_.push_back(0x01);
        return;
    }
    if (auto found = strings_.find(text); found != strings_.end()) {
        // Writing "a", "b", "a" gives 03 61, 03 62, then 00, a reference to index 0.
        writeU29(found->second << 1);
        return;
    }
    writeLength(text.size(), "a string");
    out_.insert(out_.end(), text.begin(), text.end());
    // The reader numbers every inline string; indices past the 28-bit range cannot be referenced.
    if (nextString_ <= kLengthMax) strings_.emplace(text, nextString_);
    ++nextString_;
}

void Amf3Writer::write(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            out_.push_back(0x01);
            return;
        case Json::value_t::boolean:
            out_.push_back(value.get<bool>() ? 0x03 : 0x02);
            return;
        case Json::value_t::number_integer:
            writeInteger(value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            // Compared while still unsigned, since a value above the signed 64-bit maximum would
            // turn negative in the cast.
            if (number <= static_cast<std::uint64_t>(kIntMax)) {
                writeInteger(static_cast<std::int64_t>(number));
            } else {
                writeDouble(static_cast<double>(number));
            }
            return;
        }
        case Json::value_t::number_float:
            writeDouble(value.get<double>());
            return;
        case Json::value_t::string:
            out_.push_back(0x06);
            writeText(value.get_ref<const Json::string_t&>());
            return;
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            out_.push_back(0x0C);
            writeLength(bytes.size(), "a ByteArray");
            out_.insert(out_.end(), bytes.begin(), bytes.end());
            return;
        }
        case Json::value_t::array:
        case Json::value_t::object:
            break;
        case Json::value_t::discarded:
            throw EncodeError("amf3: a discarded value cannot be encoded");
    }

    // Only arrays and objects count towards the depth; scalars have returned by now.
    if (++depth_ > kMaxDepth)
        throw EncodeError("amf3: value nests deeper than " + std::to_string(kMaxDepth) + " levels");
    if (value.is_array()) {
        const auto& items = value.get_ref<const Json::array_t&>();
        out_.push_back(0x09);
        writeLength(items.size(), "an array");
        out_.push_back(0x01);  // no associative part
        for (const Json& item : items) write(item);
    } else {
        out_.push_back(0x0A);
        if (traitWritten_) {
            out_.push_back(0x01);  // trait reference 0: the anonymous dynamic trait below
        } else {
            out_.push_back(0x0B);  // inline object, inline trait, dynamic, no sealed members
            out_.push_back(0x01);  // empty class name
            // Set before the members are written, so an object nested in the first one already
            // uses the reference.
            traitWritten_ = true;
        }
        for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
            // The empty name ends the dynamic members.
            if (name.empty()) throw EncodeError("amf3: an object member with an empty name cannot be encoded");
            writeText(name);
            write(member);
        }
        // An empty name closes the member list: {"a": 1} as the first object is 0A 0B 01 03 61 04
        // 01 01.
        out_.push_back(0x01);
    }
    --depth_;
}

}  // namespace platform::amf3
