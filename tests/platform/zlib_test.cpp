/*
 * Checks a pair of functions that compress and expand byte vectors in the zlib format, where the
 * caller gives expansion an upper bound for the size. Data is sent through both and compared, then
 * streams that are too large, cut short, altered or extended are fed to the expanding side, which
 * must throw with a fitting message. One test calls the zlib C library directly, to make a stream
 * that needs a preset dictionary.
 */
#include "platform/Zlib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace zlib = platform::zlib;

// The standard fixes the output of this generator, so a seed gives the same bytes on every
// platform and a failure can be repeated.
Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Turns the thrown message into a value to search in. If nothing is thrown, the returned text
// contains none of the expected reasons, so the check fails.
std::string inflateError(const Bytes& stream, std::size_t maxSize) {
    try {
        zlib::inflate(stream, maxSize);
    } catch (const zlib::Error& e) {
        return e.what();
    }
    return "(inflated)";
}

TEST(ZlibTest, RoundTripsAtEveryLevelAndSize) {
    Bytes text;
    for (int i = 0; i < 5000; ++i) {
        const std::string line = "item " + std::to_string(i % 37) + " 战斗力\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    // Random bytes hardly compress, and 70000 of them exceed the 65535 bytes a stored block can
    // hold, so level 0 needs several blocks. The 3 MiB of zeros test the opposite, a tiny stream
    // that grows a lot.
    const std::vector<Bytes> inputs = {{}, {'x'}, randomBytes(70000, 1), text, Bytes(3 << 20, 0)};
    for (const Bytes& data : inputs) {
        // Level -1 is the library's default and 0 stores without compressing. The highest level is
        // 9, so 10 must throw below.
        for (int level : {-1, 0, 1, 6, 9}) {
            SCOPED_TRACE(std::to_string(data.size()) + " bytes at level " + std::to_string(level));
            const Bytes stream = zlib::deflate(data, level);
            EXPECT_EQ(zlib::inflate(stream, data.size()), data);  // the bound is inclusive
        }
    }
    EXPECT_THROW(zlib::deflate(text, 10), zlib::Error);
}

TEST(ZlibTest, InflatedSizeOverTheBoundIsRefusedEarly) {
    const Bytes bomb = zlib::deflate(Bytes(64 << 20, 0), 9);  // 64 MiB in about 64 KiB
    EXPECT_NE(inflateError(bomb, 1 << 20).find("inflated size over the bound of 1048576 bytes"), std::string::npos);
    const Bytes data = randomBytes(5000, 2);
    // One byte under the real size is already refused, the counterpart of the inclusive bound
    // above.
    EXPECT_NE(inflateError(zlib::deflate(data), 4999).find("over the bound"), std::string::npos);
    EXPECT_NE(inflateError(zlib::deflate(Bytes{1}), 0).find("over the bound of 0"), std::string::npos);
    // Empty data still makes a stream with header and checksum, and it fits a bound of 0.
    EXPECT_EQ(zlib::inflate(zlib::deflate({}), 0), Bytes{});
}

TEST(ZlibTest, GarbageTruncationAndTrailingBytesAreRefused) {
    const Bytes stream = zlib::deflate(randomBytes(300, 3));
    // Cuts the stream at every length short of the full one, so no missing piece, not even the
    // last checksum byte, passes as complete.
    for (std::size_t length = 0; length < stream.size(); ++length) {
        const Bytes prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(zlib::inflate(prefix, 1000), zlib::Error) << "length " << length;
    }
    Bytes trailing = stream;
    trailing.push_back(0);
    Bytes badChecksum = stream;
    // The stream ends with its checksum, so flipping one bit there leaves the data readable but no
    // longer matching.
    badChecksum.back() ^= 1;
    Bytes raw = stream;  // a raw deflate body without the RFC 1950 header
    raw.erase(raw.begin(), raw.begin() + 2);

    struct Case {
        const char* name;
        Bytes stream;
        const char* reason;
    };
    // A zlib header read as a 16-bit number must be divisible by 31. The bytes 0x78 0x00 make
    // 30720, which leaves 30, so the header itself is refused.
    const std::vector<Case> cases = {
        {"empty", {}, "empty stream"},
        {"random bytes", randomBytes(64, 4), "corrupt stream"},
        {"bad header", {0x78, 0x00, 0x01}, "incorrect header check"},
        {"no header", raw, "corrupt stream"},
        {"bad checksum", badChecksum, "incorrect data check"},
        {"truncated", Bytes(stream.begin(), stream.end() - 1), "truncated stream"},
        {"trailing", trailing, "1 trailing bytes after the end of the stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(inflateError(c.stream, 1000).find(c.reason), std::string::npos) << inflateError(c.stream, 1000);
    }
}

TEST(ZlibTest, StreamNeedingAPresetDictionaryIsRefused) {
    // Zeroed because deflateInit reads the allocator fields, and null there selects the library's
    // own allocator.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
    const Bytes dictionary = {'a', 'b', 'c'};
    // Set before any data is compressed, which marks the header as needing this dictionary to
    // expand.
    ASSERT_EQ(deflateSetDictionary(&zs, dictionary.data(), static_cast<uInt>(dictionary.size())), Z_OK);
    Bytes data = {'a', 'b', 'c', 'a', 'b', 'c'};
    Bytes out(256);
    zs.next_in = data.data();
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // The 256 bytes of output are ample for 6 bytes of input, so a single finishing call reaches
    // the end of the stream.
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    EXPECT_NE(inflateError(out, 100).find("preset dictionary"), std::string::npos);
}

}  // namespace
