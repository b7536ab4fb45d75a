/*
 * Tells the image format from the leading bytes, then hands the data to that format's reader,
 * which finds the size in the header. The byte helpers do no bounds checks, so the readers compare
 * offsets with the data's length before calling them. Failures leave through one helper that
 * reports the reason.
 */
#include "platform/scene/ImageInfo.h"

#include <cstdint>

namespace platform {

namespace {

// Big-endian. The caller guarantees at + 3 is inside the data. The cast to uint8_t comes first
// because a plain char may be negative and would sign-extend over the higher bytes.
std::uint32_t be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint32_t be16(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint32_t(std::uint8_t(b[at + 1]));
}

std::optional<ImageInfo> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

std::optional<ImageInfo> readPng(std::string_view b, std::string* error) {
    // Signature, then the IHDR chunk: length 13, type, width, height.
    if (b.size() < 24) return fail(error, "PNG: the header is cut short");
    if (be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return fail(error, "PNG: the first chunk is not IHDR");
    const std::uint32_t w = be32(b, 16);
    const std::uint32_t h = be32(b, 20);
    // The upper limit keeps the casts to int below from turning negative.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return fail(error, "PNG: bad image size");
    return ImageInfo{ImageInfo::Format::Png, static_cast<int>(w), static_cast<int>(h)};
}

// C4, C8 and CC lie inside the range but do not start a frame, so they are skipped like other
// segments.
bool isStartOfFrame(std::uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

std::optional<ImageInfo> readJpeg(std::string_view b, std::string* error) {
    std::size_t at = 2;  // after SOI
    while (at < b.size()) {
        if (std::uint8_t(b[at]) != 0xFF) return fail(error, "JPEG: a segment does not start with a marker");
        while (at < b.size() && std::uint8_t(b[at]) == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) break;
        const std::uint8_t marker = std::uint8_t(b[at++]);
        if (marker == 0xD9 || marker == 0xDA) return fail(error, "JPEG: no frame header before the image data");
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (at + 2 > b.size()) break;
        // The length includes its own two bytes, so adding it to `at` lands on the next marker: a
        // length of 16 at offset 4 leads to offset 20.
        const std::uint32_t length = be16(b, at);
        if (length < 2) return fail(error, "JPEG: bad segment length");
        if (isStartOfFrame(marker)) {
            // Seven bytes reach the end of the width: length 2, precision 1, height 2, width 2.
            if (length < 7) return fail(error, "JPEG: the frame header is too short");
            if (at + length > b.size()) break;  // the whole frame header must be there
            const std::uint32_t h = be16(b, at + 3);
            const std::uint32_t w = be16(b, at + 5);
            if (w == 0 || h == 0) return fail(error, "JPEG: bad image size");
            return ImageInfo{ImageInfo::Format::Jpeg, static_cast<int>(w), static_cast<int>(h)};
        }
        at += length;
    }
    return fail(error, "JPEG: the header is cut short");
}

}  // namespace

std::optional<ImageInfo> ImageInfo::read(std::string_view bytes, std::string* error) {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() >= 8 && bytes.substr(0, 8) == kPng) return readPng(bytes, error);
    if (bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xD8 &&
        std::uint8_t(bytes[2]) == 0xFF) {
        return readJpeg(bytes, error);
    }
    return fail(error, "not a PNG or JPEG image");
}

}  // namespace platform
