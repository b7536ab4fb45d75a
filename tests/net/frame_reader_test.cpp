/*
 * Checks how a byte stream is cut into frames, each a four-byte big-endian length followed by that
 * many bytes. Bytes are appended in pieces of any size and whole frames are taken out one at a
 * time, while an incomplete one stays buffered.
 */
#include <gtest/gtest.h>

#include <vector>

#include "net/FrameReader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first: head(2) gives 0, 0, 0, 2.
Bytes head(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

TEST(FrameReader, TakesWholeFramesOneByOneAndKeepsTheRest) {
    qz::FrameReader reader;
    Bytes stream = head(2);
    stream.insert(stream.end(), {7, 8});
    const Bytes empty = head(0);
    stream.insert(stream.end(), empty.begin(), empty.end());
    stream.insert(stream.end(), {0, 0});  // half of the next length
    reader.append(stream);
    EXPECT_EQ(reader.take(), Bytes({7, 8}));
    EXPECT_EQ(reader.take(), Bytes());  // a frame may be empty; reading it is the caller's matter
    // No value means that no whole frame is there yet, unlike the empty frame just taken. Of the
    // 12 bytes appended, 6 and then 4 are used up, which leaves 2.
    EXPECT_EQ(reader.take(), std::nullopt);
    EXPECT_EQ(reader.buffered(), 2u);
    // The two zeros held back join 0, 1 to make a length of 1, and 9 is its body.
    reader.append(Bytes{0, 1, 9});
    EXPECT_EQ(reader.take(), Bytes({9}));
    EXPECT_EQ(reader.buffered(), 0u);
}

TEST(FrameReader, ALengthOutOfBoundsIsACorruptStreamAndEmptiesTheBuffer) {
    struct Case {
        std::uint32_t length;
        bool corrupt;
    };
    const auto max = static_cast<std::uint32_t>(qz::FrameReader::MAX_FRAME);
    // The limit itself is allowed and one more is not. The last two values would turn negative in
    // a signed 32-bit length and slip under a plain upper bound.
    for (const Case c : {Case{max, false}, Case{max + 1, true}, Case{0xFFFFFFFFu, true}, Case{0x80000000u, true}}) {
        SCOPED_TRACE(c.length);
        qz::FrameReader reader;
        reader.append(head(c.length));
        reader.append(Bytes{1, 2, 3});
        if (c.corrupt) {
            EXPECT_THROW(reader.take(), qz::CorruptStream);
            EXPECT_EQ(reader.buffered(), 0u);
        } else {
            EXPECT_EQ(reader.take(), std::nullopt);  // waits for the rest, keeping everything
            // Four length bytes and three body bytes.
            EXPECT_EQ(reader.buffered(), 7u);
        }
    }
}

}  // namespace
