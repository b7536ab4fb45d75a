/*
 * Tests how sheets are loaded or refused by the shared sprite frame cache, and how images arrive
 * in the shared texture cache. Each test gets its own temporary directory with a small image
 * header in it, searched ahead of res/, so "fx/" names reach files the test wrote and "vfx/" names
 * reach committed content. Results are read from the return value, from what the caches hold and
 * from the console. Search paths and caches belong to the whole process, so the constructor sets
 * them up from a known state and the destructor puts the paths back and empties the caches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// The header of a PNG image of that size (all the texture cache reads).
std::string pngHeader(unsigned w, unsigned h) {
    // Four bytes, highest first, as PNG stores its numbers: 64 becomes 0, 0, 0, 64.
    auto be32 = [](unsigned v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The IHDR data is 13 bytes: two sizes of 4 and the 5 that follow them. Those 5 need an
    // explicit length because they hold zero bytes, and a plain literal would end at the first of
    // them. The last be32(0) fills the place of the checksum.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
           std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

class SpriteSheetTest : public testsupport::ClientTest {
protected:
    SpriteSheetTest() {
        // The process id and the test's name together keep tests that run side by side out of each
        // other's files.
        dir =
            std::filesystem::temp_directory_path() / ("qz_sheet_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "fx");
        write("fx/img.png", pngHeader(64, 32));
        saved = FileUtils::shared().getSearchPaths();
        // The committed content is found as the client finds it, under res/.
        FileUtils::shared().setSearchPaths({dir.string(), "res/"});
        // Frames or textures left by an earlier test in this process could otherwise satisfy a
        // check, or upset the count of 0 expected after a refusal.
        SpriteFrameCache::shared().removeSpriteFrames();
        TextureCache::shared().removeAllTextures();
    }
    ~SpriteSheetTest() override {
        FileUtils::shared().setSearchPaths(saved);
        SpriteFrameCache::shared().removeSpriteFrames();
        TextureCache::shared().removeAllTextures();
        std::filesystem::remove_all(dir);
    }
    // Binary mode keeps the bytes as given. An existing file is replaced and the stream is closed
    // on return, so a test can write the same name again and load it at once.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    std::filesystem::path dir;
    std::vector<std::string> saved;
};

TEST_F(SpriteSheetTest, CommittedFireSheetsLoadWithTheirGap) {
    auto& frames = SpriteFrameCache::shared();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("vfx/fire/fire-1.plist")) << console.text();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("vfx/fire/fire-2.plist")) << console.text();
    // The frames come from both sheets, and number 5 is left out because neither sheet has it.
    for (const int i : {1, 2, 3, 4, 6, 7, 8}) {
        const std::string name = "fire_0" + std::to_string(i) + ".png";
        EXPECT_TRUE(frames.hasSpriteFrame(name)) << name;
    }
    EXPECT_FALSE(frames.hasSpriteFrame("fire_05.png"));
    const auto second = frames.getSpriteFrameByName("fire_02.png");
    // The key is the image's path as seen from the search path, next to the sheet, and not the
    // full path on disk.
    EXPECT_EQ(second->getTexture()->key(), "vfx/fire/fire-1.png");
    EXPECT_EQ(second->getRect(), Rect(48, 0, 48, 64));
    EXPECT_EQ(second->getOriginalSize(), Size(48, 64));
    EXPECT_TRUE(frames.addSpriteFramesWithFile("vfx/levelup/levelup-1.plist"));
    EXPECT_TRUE(frames.hasSpriteFrame("levelup_06.png"));
    EXPECT_FALSE(console.contains("[ERR]"));
}

TEST_F(SpriteSheetTest, RefusesBrokenSheetsAndKeepsNothingOfThem) {
    // The record is left open after "frames": each case adds its list and the closing brace, or
    // uses a text of its own.
    const std::string head = R"({"format": "qz-sheet", "version": 1, "image": "img.png", "frames": )";
    const std::string good = R"({"name": "ok.png", "rect": [0, 0, 32, 32]})";
    struct Case {
        std::string text;
        const char* message;  // what follows "fx/bad.plist: "
    };
    // Rects are measured against the 64 by 32 image: 40 + 32 = 72 is past the width, 16 + 17 = 33
    // is one past the height, and -1 starts before the left edge. Cases that put the good frame
    // first expect index 1 in the message, and they also show that a frame read before the error
    // is not kept. The number 1e400 is too large for a double, so it fails while the JSON is being
    // read.
    const Case cases[] = {
        {head + "[" + good + R"(, {"name": "x.png", "rect": [40, 0, 32, 32]}]})",
         "frames[1] \"x.png\": rect lies outside the image (64 by 32)"},
        {head + "[" + good + R"(, {"name": "x.png", "rect": [0, 16, 8, 17]}]})",
         "frames[1] \"x.png\": rect lies outside"},
        {head + "[" + good + R"(, {"name": "x.png", "rect": [-1, 0, 8, 8]}]})",
         "frames[1] \"x.png\": rect lies outside"},
        {head + "[" + good + ", " + good + "]}", "frames[1] \"ok.png\": duplicate frame name"},
        {head + "[" + R"({"name": "x.png", "rect": [0, 0, 8]}]})", "frames[0] \"x.png\": \"rect\" is a list of 4"},
        {head + "[" + R"({"name": "x.png", "rect": [0, 0, 8, 8], "rotated": true}]})",
         "frames[0] \"x.png\": unknown field \"rotated\""},
        {head + "[" + R"({"rect": [0, 0, 8, 8]}]})", "frames[0]: \"name\" must be a text"},
        {head + "[" + R"({"name": "x.png", "rect": [0, 0, 8, 8], "offset": [1e400, 0]}]})", "not JSON"},
        {R"({"format": "qz-sheet", "version": 1, "image": "none.png", "frames": []})",
         "image: image \"fx/none.png\" cannot be loaded"},
        {R"({"format": "plist", "version": 1})", "\"format\" is not \"qz-sheet\""},
        {"<plist></plist>", "not JSON"},
        {"[1]", "not a JSON record"},
        {std::string(9, '[') + std::string(9, ']'), "nested too deeply"},
        {head + "[], \"extra\": 1}", "unknown field \"extra\""},
    };
    for (const Case& c : cases) {
        write("fx/bad.plist", c.text);
        // The message must come from this case and not from one before it.
        console.clear();
        EXPECT_FALSE(SpriteFrameCache::shared().addSpriteFramesWithFile("fx/bad.plist")) << c.message;
        EXPECT_TRUE(console.contains(std::string("[ERR] SpriteFrameCache: fx/bad.plist: ") + c.message))
            << console.text();
        // A sheet goes in whole or not at all, and an image that was loaded only for a refused
        // sheet leaves the texture cache too.
        EXPECT_EQ(SpriteFrameCache::shared().size(), 0u) << c.message;
        EXPECT_FALSE(TextureCache::shared().hasKey("fx/img.png")) << c.message;
    }
    EXPECT_FALSE(SpriteFrameCache::shared().addSpriteFramesWithFile("fx/none.plist"));
    EXPECT_TRUE(console.contains("fx/none.plist: no such file"));

    // An image the cache held before stays there.
    const auto kept = TextureCache::shared().addImage("fx/img.png");
    write("fx/bad.plist", head + "[" + good + ", " + good + "]}");
    EXPECT_FALSE(SpriteFrameCache::shared().addSpriteFramesWithFile("fx/bad.plist"));
    // Comparing with the earlier pointer also tells a texture that stayed from one that was
    // dropped and loaded again.
    EXPECT_EQ(TextureCache::shared().getTextureForKey("fx/img.png"), kept);
}

TEST_F(SpriteSheetTest, AsyncImageArrivesOnALaterFrameInOrder) {
    std::vector<std::string> done;
    auto note = [&](const std::string& what) {
        // The label is copied into the callback because the callback runs after note has returned;
        // done is held by reference and must outlive the requests.
        return [&done, what](const TexturePtr& t) { done.push_back(what + (t ? " " + t->key() : " null")); };
    };
    TextureCache::shared().addImageAsync("fx/img.png", note("first"));
    TextureCache::shared().addImageAsync("fx/gone.png", note("second"));
    // Neither callback may run inside addImageAsync, and the image is not in the cache yet either.
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(TextureCache::shared().hasKey("fx/img.png"));
    // One frame is enough to finish both requests. They report in the order they were made, the
    // missing file with a null texture.
    clock.advance(1.0 / 60);
    const std::vector<std::string> expected = {"first fx/img.png", "second null"};
    EXPECT_EQ(done, expected);
    EXPECT_TRUE(console.contains("[ERR] TextureCache: image not found: fx/gone.png"));
}

}  // namespace
