/*
 * Follows images from raw header bytes to sprites, shared caches and nine-part stretching. The
 * builders at the top make headers of a chosen size with no pixel data, which is enough because
 * these tests look at formats, sizes and ownership. SpriteTest writes such files into a temporary
 * folder and adds it to the search path, so names like ui/button.png resolve there. The director
 * and the search paths are shared state, so the fixture puts both back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/ImageInfo.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// Most significant byte first, the order PNG uses for its integers. The braces build the string
// from four characters, so zero bytes are kept: 13 gives three zeros and then 13.
std::string be32(unsigned v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Strings that hold zero bytes are built with an explicit length, since a plain literal would end
// at the first zero. The checksum at the end is written as zero, so these tests rely on the reader
// not verifying it.
std::string png(unsigned w, unsigned h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
           std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

// A JPEG frame header stores the height before the width, hence h is written first. Swapping them
// would make the 640 by 480 check fail.
std::string jpeg(unsigned w, unsigned h) {
    std::string app0 = std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    std::string sof = std::string("\xFF\xC0\x00\x11\x08", 5) + char(h >> 8) + char(h) + char(w >> 8) + char(w) +
                      std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return std::string("\xFF\xD8", 2) + app0 + std::string("\xFF\xFF", 2) /* fill */ + sof;
}

struct SpriteTest : testsupport::ClientTest {
    SpriteTest() {
        Director::shared().reset();
        // The test's name is part of the folder name, so two tests of one run do not share files.
        // It can be asked for here because googletest builds the fixture while its test is already
        // the current one.
        dir = std::filesystem::temp_directory_path() /
              ("qz_sprite_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "ui");
        write("ui/button.png", png(120, 48));
        write("ui/photo.jpg", jpeg(64, 32));
        write("ui/broken.png", "\x89PNG but not really");
        // Read before the folder is added, because the destructor restores exactly this list.
        saved = FileUtils::shared().getSearchPaths();
        FileUtils::shared().addSearchPath(dir.string(), true);
    }
    ~SpriteTest() override {
        FileUtils::shared().setSearchPaths(saved);
        Director::shared().reset();
        std::filesystem::remove_all(dir);
    }
    // Binary mode matters because the PNG signature contains line-end bytes that a text stream may
    // translate. The stream is a temporary, so the file is closed and complete when this returns.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    std::filesystem::path dir;
    std::vector<std::string> saved;
};

TEST(ImageInfoTest, ReadsPngAndJpegSizesAndRejectsBadHeaders) {
    auto p = ImageInfo::read(png(120, 48));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->format, ImageInfo::Format::Png);
    EXPECT_EQ(p->width, 120);
    EXPECT_EQ(p->height, 48);
    auto j = ImageInfo::read(jpeg(640, 480));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->format, ImageInfo::Format::Jpeg);
    EXPECT_EQ(j->width, 640);
    EXPECT_EQ(j->height, 480);

    const std::string good = png(1, 1);
    const std::string goodJpeg = jpeg(8, 8);
    // Each entry stops the reader at a different point. The too-wide one, 0x80000000, is one more
    // than a signed 32-bit integer can hold.
    const std::vector<std::string> bad = {
        "",
        "GIF89a",
        good.substr(0, 20),                                      // cut inside IHDR
        png(0, 5),                                               // zero width
        png(0x80000000u, 1),                                     // too wide
        goodJpeg.substr(0, 10),                                  // cut inside APP0
        goodJpeg.substr(0, goodJpeg.size() - 8),                 // cut inside SOF
        std::string("\xFF\xD8\xFF\xDA\x00\x02", 6),              // scan before any frame
        std::string("\xFF\xD8\xFF\xE0\x00\x01", 6),              // length below 2
        std::string("\xFF\xD8\xFF\xE0\xFF\xFF", 6),              // length past the end
        std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\x12", 9),  // no marker after a segment
    };
    for (const auto& bytes : bad) {
        // Declared inside the loop, so a reason left by an earlier entry cannot satisfy the check
        // for this one.
        std::string why;
        EXPECT_FALSE(ImageInfo::read(bytes, &why)) << testing::PrintToString(bytes);
        EXPECT_FALSE(why.empty());
    }
    // Every prefix of a good header is refused without reading past it.
    for (std::size_t n = 0; n < goodJpeg.size(); ++n) EXPECT_FALSE(ImageInfo::read(goodJpeg.substr(0, n)));
}

TEST_F(SpriteTest, SpritesLoadThroughTheSearchPathAndMissingImagesAreLoggedEmptySprites) {
    auto button = Sprite::create("ui/button.png");
    ASSERT_TRUE(button->getTexture());
    EXPECT_EQ(button->getContentSize(), Size(120, 48));
    EXPECT_EQ(button->getTexture()->path(), (dir / "ui/button.png").string());
    EXPECT_EQ(Sprite::create("ui/photo.jpg")->getContentSize(), Size(64, 32));

    for (const std::string name : {"ui/nothing.png", "ui/broken.png", ""}) {
        // Cleared for each name, so the error line found below was logged for this sprite.
        console.clear();
        auto missing = Sprite::create(name);
        EXPECT_EQ(missing->getTexture(), nullptr);
        EXPECT_EQ(missing->getContentSize(), Size(0, 0));
        EXPECT_EQ(missing->getMissingName(), name);
        EXPECT_TRUE(console.contains("[ERR]")) << name;
    }
    EXPECT_TRUE(Sprite::createWithSpriteFrameName("no_such_frame")->getMissingName() == "no_such_frame");

    // The missing image is still drawn (as a placeholder) by the renderer.
    auto renderer = std::make_unique<NullRenderer>();
    // The plain pointer is taken before the move. The director owns the renderer from then on, so
    // the pointer is good only until the director replaces it or is reset.
    NullRenderer* seen = renderer.get();
    Director::shared().setRenderer(std::move(renderer));
    auto scene = Scene::create();
    scene->addChild(Sprite::create("ui/nothing.png"));
    Director::shared().runWithScene(scene);
    // One pass of the loop draws one frame, and the missing sprite is the scene's only content, so
    // exactly one quad is expected.
    Director::shared().mainLoop(0.016);
    EXPECT_EQ(seen->lastFrame().quads, 1u);
}

TEST_F(SpriteTest, CachesHoldWhatIsUsedAndDropWhatIsNot) {
    TextureCache& textures = TextureCache::shared();
    SpriteFrameCache& frames = SpriteFrameCache::shared();
    auto kept = Sprite::create("ui/button.png");
    { auto dropped = Sprite::create("ui/photo.jpg"); }
    EXPECT_TRUE(textures.hasKey("ui/button.png"));
    EXPECT_TRUE(textures.hasKey("ui/photo.jpg"));
    EXPECT_FALSE(textures.hasKey("ui/nothing.png"));
    EXPECT_EQ(Sprite::create("ui/button.png")->getTexture(), kept->getTexture());  // loaded once

    auto sheet = textures.addTexture("sheet.png", 64, 64);
    frames.addSpriteFrame(SpriteFrame::create(sheet, Rect(0, 0, 32, 32)), "a.png");
    frames.addSpriteFrame(SpriteFrame::create(sheet, Rect(32, 0, 32, 32)), "b.png");
    // Without this the local handle would keep the sheet in use, and the check after the texture
    // sweep would prove nothing about the frame holding it.
    sheet.reset();
    auto a = Sprite::createWithSpriteFrameName("a.png");
    EXPECT_EQ(a->getContentSize(), Size(32, 32));
    EXPECT_TRUE(a->isFrameDisplayed(frames.getSpriteFrameByName("a.png")));

    // Frame a.png is held by the sprite and b.png by nothing but the cache, so only b.png goes.
    // Frames are swept before textures because a frame keeps its texture in use.
    frames.removeUnusedSpriteFrames();
    EXPECT_TRUE(frames.hasSpriteFrame("a.png"));
    EXPECT_FALSE(frames.hasSpriteFrame("b.png"));
    textures.removeUnusedTextures();
    EXPECT_TRUE(textures.hasKey("ui/button.png"));
    EXPECT_TRUE(textures.hasKey("sheet.png"));  // held by frame a
    EXPECT_FALSE(textures.hasKey("ui/photo.jpg"));

    // The rectangle would end at 40 + 32 = 72, past the sheet's width of 64, so it is refused
    // rather than cut.
    EXPECT_THROW(SpriteFrame::create(textures.getTextureForKey("sheet.png"), Rect(40, 0, 32, 32)), SceneError);
    EXPECT_THROW(frames.addSpriteFrame(nullptr, "x"), SceneError);
}

TEST_F(SpriteTest, Scale9KeepsItsCornersAndClampsItsInsets) {
    auto bar = Scale9Sprite::create("ui/button.png", Rect(10, 8, 100, 32));  // caps 10, 10 wide, 8, 8 high
    EXPECT_EQ(bar->getOriginalSize(), Size(120, 48));
    bar->setPreferredSize({300, 100});
    // Slices run row by row from the lower left, which puts the centre at index 4. Its size is
    // what the caps leave: 300 - 10 - 10 = 280 and 100 - 8 - 8 = 84.
    const auto r = bar->sliceRects();
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0], Rect(0, 0, 10, 8));     // lower left corner keeps its size
    EXPECT_EQ(r[4], Rect(10, 8, 280, 84));  // the centre stretches
    EXPECT_EQ(r[8], Rect(290, 92, 10, 8));  // upper right corner
    bar->setPreferredSize({10, 100});       // narrower than both caps: they shrink, the middle goes
    // The caps need 20 but 10 is available, so each is halved to 5 and nothing is left for the
    // middle.
    EXPECT_EQ(bar->sliceRects()[0].size.width, 5);
    EXPECT_EQ(bar->sliceRects()[1].size.width, 0);

    // The width is cut at the image's edge, 120 - 100 = 20. The negative y is raised to 0 and the
    // height stays 10.
    bar->setCapInsets(Rect(100, -5, 500, 10));
    EXPECT_EQ(bar->getCapInsets(), Rect(100, 0, 20, 10));
    // An empty rectangle selects the default insets: 120 / 3 = 40 and 48 / 3 = 16.
    bar->setCapInsets(Rect());
    EXPECT_EQ(bar->getCapInsets(), Rect(40, 16, 40, 16));  // the middle third

    // There is no image to measure the insets against, yet creation succeeds and the size can
    // still be set.
    auto missing = Scale9Sprite::create("ui/nothing.png", Rect(0, 3, 6, 124));
    EXPECT_EQ(missing->getMissingName(), "ui/nothing.png");
    missing->setContentSize({10, 20});
    EXPECT_EQ(missing->getContentSize(), Size(10, 20));
}

}  // namespace
