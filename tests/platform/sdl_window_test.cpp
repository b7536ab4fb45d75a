/*
 * Opens real SDL windows on a virtual X server and checks the pixels that come out. The fixture
 * writes small images to a temporary directory, makes it the sole search path, and installs a
 * capturing SdlRenderer in the shared Director. A test calls open(), then scene(), adds nodes, and
 * reads the screenshot that frame() returns. At 960 x 640 one design unit is one pixel, and design
 * y becomes row 640 - y. The tests cover sprites, labels, clipping, progress, resizing, clicks and
 * the fallbacks for bad files.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/LayerColor.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrame.h"
#include "platform/scene/TextureCache.h"
#include "platform/sdl/FontLocator.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/EventListenerTouchOneByOne.h"
#include "support/ClientTest.h"
#include "support/Xvfb.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Alpha is not compared. The tolerance leaves room for JPEG loss and for rounding in blends.
bool near(const Color4B& c, int r, int g, int b, int tolerance = 6) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

std::string describe(const Color4B& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A macro keeps the failing line in the calling test. The shot argument appears twice, but gtest
// evaluates the message part on failure alone, so passing frame() renders a single frame as long
// as the check succeeds.
#define EXPECT_PIXEL(shot, x, y, r, g, b) \
    EXPECT_TRUE(near((shot).at(x, y), r, g, b)) << "at (" << (x) << ", " << (y) << "): " << describe((shot).at(x, y))

// An image of one colour, or of four quadrants (top left, top right, bottom left, bottom right).
void writeImage(const fs::path& path, int w, int h, std::initializer_list<Color4B> quadrants) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    const std::vector<Color4B> q(quadrants);
    for (int i = 0; i < 4; ++i) {
        // The modulo lets a list of one colour serve all four passes; with four colours each pass
        // takes its own.
        const Color4B& c = q[static_cast<std::size_t>(i) % q.size()];
        // The rectangles overlap and the order of painting matters. For 40 x 40 the first pass
        // fills the whole image, the second the right half from x = 20, the third the bottom half,
        // and the last the 20 x 20 corner at the bottom right, so each pass leaves its quadrant
        // behind.
        const SDL_Rect r{(i % 2) * w / 2, (i / 2) * h / 2, w - (i % 2) * w / 2, h - (i / 2) * h / 2};
        SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    }
    const std::string ext = path.extension().string();
    // ASSERT macros return from the function they stand in, which is why this helper returns void.
    // The caller carries on after a failure.
    ASSERT_EQ(ext == ".jpg" ? IMG_SaveJPG(s, path.c_str(), 95) : IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

// One Xvfb for the suite; each test opens its own window with SDL's software renderer.
class SdlWindowTest : public testsupport::ClientTest {
protected:
    // The server is held by a raw static pointer that the suite owns until TearDownTestSuite
    // deletes it. If it cannot start, the pointer stays null and why_ holds the reason that each
    // test prints when it skips.
    static void SetUpTestSuite() { xvfb_ = testsupport::Xvfb::start(&why_, 2000, 1400).release(); }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }

    void SetUp() override {
        // Skipping here keeps the test body from running, but gtest still calls TearDown, which
        // therefore has to cope with an empty dir_ and no window.
        if (!xvfb_) GTEST_SKIP() << "no screenshot test here: " << why_;
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("sdl_window_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The search paths belong to a shared object, so they are saved here and put back in
        // TearDown. Until then a bare name such as "red.png" resolves inside dir_.
        searchPaths_ = FileUtils::shared().getSearchPaths();
        FileUtils::shared().setSearchPaths({dir_.string()});
        writeImage(dir_ / "red.png", 100, 100, {{255, 0, 0, 255}});
        writeImage(dir_ / "white.png", 60, 60, {{255, 255, 255, 255}});
        writeImage(dir_ / "green.jpg", 80, 80, {{0, 255, 0, 255}});
        // A sheet: red, blue over green, white.
        writeImage(dir_ / "sheet.png", 40, 40,
                   {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}});
    }

    void TearDown() override {
        Director::shared().reset();  // frees the renderer before its window
        window.reset();
        if (!dir_.empty()) {
            FileUtils::shared().setSearchPaths(searchPaths_);
            // With an error code, a failed removal does not throw out of TearDown.
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }

    // Opens the window and installs a capturing SDL renderer in the director.
    SdlRenderer& open(int w = 960, int h = 640, std::string font = FontLocator::locate().path) {
        SdlWindow::Options options;
        options.width = w;
        options.height = h;
        // Software rendering keeps the expected pixels independent of the graphics card and its
        // driver.
        options.software = true;
        std::string why;
        window = SdlWindow::open(options, &why);
        EXPECT_NE(window, nullptr) << why;
        // An ASSERT cannot be used in a function that returns a reference, so a throw ends the
        // test when there is no window.
        if (!window) throw std::runtime_error(why);
        EXPECT_EQ(window->backendName(), "software");
        auto renderer = std::make_unique<SdlRenderer>(window->renderer(), std::move(font));
        renderer->setCapture(true);
        // The reference is taken before ownership moves to the Director. It stays good until the
        // Director's renderer is replaced or reset.
        SdlRenderer& out = *renderer;
        Director::shared().setRenderer(std::move(renderer));
        return out;
    }

    ScenePtr scene(const Color4B& background = {0, 0, 255, 255}) {
        ScenePtr s = Scene::create();
        // The layer covers the whole design area, so any pixel that no other node touches has a
        // known colour.
        s->addChild(LayerColor::create(background, 960, 640));
        Director::shared().runWithScene(s);
        return s;
    }

    const Screenshot& frame() {
        Director::shared().mainLoop(1.0 / 60);
        // The cast relies on open() having installed an SdlRenderer. The result is a reference
        // into that renderer and not a copy, so finish the checks on one frame before asking for
        // the next.
        return static_cast<SdlRenderer&>(Director::shared().renderer()).lastCapture();
    }

    // Waits (bounded) for the X server to apply a new window size.
    void resize(int w, int h) {
        window->setSize(w, h);
        // The X server applies a new size asynchronously. The loop takes events off the queue and
        // drops them, for 3 seconds at the longest, and the assertion after it reports a size that
        // never arrived.
        const Uint64 deadline = SDL_GetTicks64() + 3000;
        while (window->outputSize() != Size(w, h) && SDL_GetTicks64() < deadline) {
            SDL_Event e;
            SDL_WaitEventTimeout(&e, 20);
        }
        ASSERT_EQ(window->outputSize(), Size(w, h));
    }

    void save(const Screenshot& shot, const char* name) {
        // QZ_SCREENSHOT_DIR keeps the frames for a look by eye.
        const char* out = std::getenv("QZ_SCREENSHOT_DIR");
        if (!out) return;
        // The surface borrows the screenshot's pixels, with 4 bytes per pixel as the row pitch.
        // The const_cast is there for SDL's signature; saving only reads them, and freeing the
        // surface leaves them alone.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(shot.rgba.data()), shot.width,
                                                            shot.height, 32, shot.width * 4, SDL_PIXELFORMAT_RGBA32);
        IMG_SavePNG(s, (fs::path(out) / name).c_str());
        SDL_FreeSurface(s);
    }

    // The upper bounds are exclusive. The placeholder's outline, at 220 per channel, counts as
    // bright too, so regions meant to measure text have to stay clear of it.
    static int brightPixels(const Screenshot& shot, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Color4B c = shot.at(x, y);
                if (c.r > 200 && c.g > 200 && c.b > 200) ++n;
            }
        }
        return n;
    }

    std::unique_ptr<SdlWindow> window;

private:
    static inline testsupport::Xvfb* xvfb_ = nullptr;
    static inline std::string why_;
    fs::path dir_;
    std::vector<std::string> searchPaths_;
};

TEST_F(SdlWindowTest, ScreenshotShowsLayerSpritesLabelAndPlaceholder) {
    SdlRenderer& renderer = open();
    ASSERT_TRUE(renderer.hasFont()) << "no CJK font installed (fonts-wqy-microhei)";
    ScenePtr s = scene();
    auto red = Sprite::create("red.png");
    red->setPosition(200, 400);
    s->addChild(red);
    auto tinted = Sprite::create("white.png");
    tinted->setColor({0, 255, 0});
    tinted->setPosition(400, 400);
    s->addChild(tinted);
    auto jpeg = Sprite::create("green.jpg");
    jpeg->setPosition(600, 400);
    s->addChild(jpeg);
    auto faded = Sprite::create("red.png");
    // Opacity 128 of 255 over the blue layer leaves 128 of red and 255 - 128 = 127 of blue.
    faded->setOpacity(128);
    faded->setPosition(800, 400);
    s->addChild(faded);
    auto label = Label::createWithSystemFont("中文标签 Label", "", 40);
    label->setPosition(600, 150);
    s->addChild(label);
    auto missing = Sprite::create("missing.png");
    // There is no image to take a size from, so the node gets one: 160 x 100 around (200, 150),
    // that is columns 120 to 280 and rows 440 to 540.
    missing->setContentSize(160, 100);
    missing->setPosition(200, 150);
    s->addChild(missing);

    const Screenshot& shot = frame();
    save(shot, "scene.png");
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 640);
    EXPECT_PIXEL(shot, 10, 10, 0, 0, 255);      // the layer
    EXPECT_PIXEL(shot, 200, 240, 255, 0, 0);    // the sprite (design y 400 is row 240)
    EXPECT_PIXEL(shot, 151, 240, 255, 0, 0);    // its left edge
    EXPECT_PIXEL(shot, 148, 240, 0, 0, 255);    // just outside
    EXPECT_PIXEL(shot, 400, 240, 0, 255, 0);    // tinted white
    EXPECT_PIXEL(shot, 600, 240, 0, 255, 0);    // a JPEG
    EXPECT_PIXEL(shot, 800, 240, 128, 0, 127);  // half over blue
    // The placeholder: a grey box of the node's size, outlined, with the image's name in it.
    EXPECT_PIXEL(shot, 200, 470, 56, 56, 118);
    EXPECT_PIXEL(shot, 120, 470, 220, 220, 220);
    // The region is inset from the box so that the outline does not count, which leaves the name
    // as the source of bright pixels.
    EXPECT_GT(brightPixels(shot, 125, 450, 275, 530), 20);
    EXPECT_EQ(brightPixels(shot, 125, 510, 275, 535), 0);  // the name is centred, not at the bottom
    // The label: white glyphs, the CJK ones among them.
    const double width = Label::measureWidth("中文标签 Label", 40);
    // The label is centred on x = 600, so its left edge is half the measured width before that.
    // Four ideographs at size 40 take about 160 pixels; the Latin part is looked for from 180 on,
    // past the space.
    const int left = static_cast<int>(600 - width / 2), top = 490 - 25;
    EXPECT_GT(brightPixels(shot, left, top, left + 160, top + 50), 200);  // the four ideographs
    EXPECT_GT(brightPixels(shot, left + 180, top, left + 300, top + 50), 100);
    EXPECT_FALSE(console.contains("no CJK glyphs")) << renderer.fontPath();
    EXPECT_TRUE(console.contains("missing.png"));
}

TEST_F(SdlWindowTest, SheetFramesNineSliceClipProgressAndGrey) {
    SdlRenderer& renderer = open();
    ScenePtr s = scene({0, 0, 0, 255});
    const TexturePtr sheet = TextureCache::shared().addImage("sheet.png");
    ASSERT_NE(sheet, nullptr);
    // Texture rectangles count from the top left of the image, unlike node positions, whose y runs
    // upwards.
    auto blue = Sprite::createWithSpriteFrame(SpriteFrame::create(sheet, Rect(20, 0, 20, 20)));  // top right
    blue->setScale(2);
    blue->setPosition(100, 540);
    s->addChild(blue);
    auto flipped = Sprite::create("sheet.png");
    flipped->setFlippedX(true);
    flipped->setPosition(250, 540);
    s->addChild(flipped);
    auto turned = Sprite::create("red.png");
    turned->setRotation(45);
    turned->setPosition(850, 540);
    s->addChild(turned);
    // The inner rectangle starts at 10 and is 20 wide in a 40-pixel sheet, which leaves corners of
    // 10 x 10 that must not stretch.
    auto nine = Scale9Sprite::create("sheet.png", Rect(10, 10, 20, 20));
    nine->setContentSize(200, 100);
    nine->setPosition(500, 540);
    s->addChild(nine);
    auto view = ScrollView::create({100, 100});
    view->setPosition(700, 440);
    auto big = Sprite::create("red.png");
    // At three times its size the sprite is 300 x 300 and would reach 100 pixels past the view on
    // every side, so red beyond the view means the clip failed.
    big->setScale(3);
    big->setPosition(50, 50);
    view->addChild(big);
    s->addChild(view);
    auto radial = ProgressTimer::create(Sprite::create("white.png"));
    radial->setPercentage(25);
    radial->setPosition(100, 200);
    s->addChild(radial);
    auto bar = ProgressTimer::create(Sprite::create("white.png"));
    bar->setType(ProgressTimer::Type::Bar);
    // The midpoint at x = 0 anchors the bar to its left end, and the change rate limits growth to
    // the horizontal. At 50 percent the 60-pixel image shows columns 270 to 300.
    bar->setMidpoint({0, 0.5});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(50);
    bar->setPosition(300, 200);
    s->addChild(bar);

    const Screenshot& shot = frame();
    save(shot, "kinds.png");
    EXPECT_PIXEL(shot, 100, 100, 0, 0, 255);  // the frame's blue, scaled
    EXPECT_PIXEL(shot, 81, 100, 0, 0, 255);
    EXPECT_PIXEL(shot, 240, 90, 0, 0, 255);  // flipped: blue on the left now
    EXPECT_PIXEL(shot, 260, 90, 255, 0, 0);
    // Turned 45 degrees: a diamond, wider than the square and without its corners.
    EXPECT_PIXEL(shot, 850, 100, 255, 0, 0);
    // The half diagonal is 50 x 1.414, about 70.7. This point lies 65 right of the centre, inside
    // the diamond but outside the unturned square; the next one, 45 across and 45 up, is a corner
    // that the turn cuts away.
    EXPECT_PIXEL(shot, 915, 100, 255, 0, 0);
    EXPECT_PIXEL(shot, 895, 55, 0, 0, 0);
    // Nine-slice 200 x 100 from (400, 50): the corners keep the sheet's colours.
    EXPECT_PIXEL(shot, 403, 53, 255, 0, 0);
    // The right edge is at 600, so x = 596 lies within the 10-pixel corner.
    EXPECT_PIXEL(shot, 596, 53, 0, 0, 255);
    EXPECT_PIXEL(shot, 403, 146, 0, 255, 0);
    EXPECT_PIXEL(shot, 596, 146, 255, 255, 255);
    // Clipped to the 100 x 100 view at (700, 440): red inside, nothing beyond.
    EXPECT_PIXEL(shot, 750, 150, 255, 0, 0);
    EXPECT_PIXEL(shot, 810, 150, 0, 0, 0);
    EXPECT_PIXEL(shot, 750, 95, 0, 0, 0);
    // A quarter sweep from 12 o'clock: the upper right quadrant only.
    EXPECT_PIXEL(shot, 115, 425, 255, 255, 255);
    EXPECT_PIXEL(shot, 85, 425, 0, 0, 0);
    EXPECT_PIXEL(shot, 115, 455, 0, 0, 0);
    // Half a bar from the left.
    EXPECT_PIXEL(shot, 280, 440, 255, 255, 255);
    EXPECT_PIXEL(shot, 320, 440, 0, 0, 0);

    // The grey filter as a draw state.
    renderer.beginFrame({960, 640});
    // The quads go straight to the renderer, between beginFrame and endFrame, without a scene. The
    // first is drawn before the filter is switched on and serves as the reference.
    DrawQuad quad;
    quad.texture = TextureCache::shared().addImage("red.png").get();
    quad.textureRect = {0, 0, 100, 100};
    quad.rect = {0, 0, 100, 100};
    renderer.drawQuad(quad);
    renderer.setGrey(true);
    // Moving the same quad 200 to the right keeps both versions in one capture.
    quad.transform.tx = 200;
    renderer.drawQuad(quad);
    renderer.drawSolid({Rect(400, 0, 100, 100), AffineTransform::identity(), {0, 255, 0}, 255});
    renderer.endFrame();
    const Screenshot& grey = renderer.lastCapture();
    EXPECT_PIXEL(grey, 50, 590, 255, 0, 0);
    // Grey is a weighted sum of the channels and not their mean: 0.299 x 255 is about 76 for red,
    // and 0.587 x 255 about 149 for green.
    EXPECT_PIXEL(grey, 250, 590, 76, 76, 76);
    EXPECT_PIXEL(grey, 450, 590, 149, 149, 149);
}

TEST_F(SdlWindowTest, ClickAtADesignPointReachesTheNodeThroughTheLetterbox) {
    open(1440, 640);
    ScenePtr s = scene();
    auto button = Sprite::create("red.png");
    button->setPosition(100, 500);
    s->addChild(button);
    frame();
    std::vector<Vec2> began, ended;
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch& t, Event&) {
        // Refusing a touch outside the button keeps it out of began, which is how the click on the
        // bar is told apart from a hit.
        if (!button->getBoundingBox().containsPoint(t.getLocation())) return false;
        began.push_back(t.getLocation());
        return true;
    };
    listener->onTouchEnded = [&](Touch& t, Event&) { ended.push_back(t.getLocation()); };
    Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, button.get());
    SdlInput input(Director::shared().eventDispatcher(), [&](Size& d, Size& w) {
        d = Director::shared().getWinSize();
        w = window->windowSize();
    });
    auto click = [&](const Vec2& windowPoint) {
        // Press and release go through SDL's own queue, and pump() drains it. SDL_PushEvent copies
        // the event, so the local one may go out of scope.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.windowID = SDL_GetWindowID(window->window());
            e.button.x = static_cast<Sint32>(windowPoint.x);
            e.button.y = static_cast<Sint32>(windowPoint.y);
            SDL_PushEvent(&e);
        }
        EXPECT_TRUE(input.pump());
    };
    const Letterbox box(Director::shared().getWinSize(), window->windowSize());
    const Vec2 at = box.toWindow({100, 500});
    // The window is 480 wider than the design, so x is 100 + 240 = 340 and y is 640 - 500 = 140.
    EXPECT_EQ(at, Vec2(340, 140));
    click(at);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0], Vec2(100, 500));
    EXPECT_EQ(ended.size(), 1u);
    click({100, 140});  // on the bar, left of the design: misses the button
    EXPECT_EQ(began.size(), 1u);
    // The frame agrees with the input: the button is drawn where the click landed.
    const Screenshot& shot = frame();
    EXPECT_PIXEL(shot, 340, 140, 255, 0, 0);
    EXPECT_PIXEL(shot, 100, 140, 0, 0, 0);
}

TEST_F(SdlWindowTest, ResizeKeepsTheDesignAspect) {
    SdlRenderer& renderer = open();
    scene({0, 200, 0, 255});
    EXPECT_PIXEL(frame(), 2, 320, 0, 200, 0);
    resize(1200, 640);
    const Screenshot& wide = frame();
    ASSERT_EQ(wide.width, 1200);
    EXPECT_EQ(renderer.letterbox().scale(), 1);
    // The spare width is 1200 - 960 = 240, half on each side, so the design covers columns 120 to
    // 1080.
    EXPECT_EQ(renderer.letterbox().viewportX(), 120);
    EXPECT_PIXEL(wide, 60, 320, 0, 0, 0);
    EXPECT_PIXEL(wide, 121, 320, 0, 200, 0);
    EXPECT_PIXEL(wide, 1078, 320, 0, 200, 0);
    EXPECT_PIXEL(wide, 1140, 320, 0, 0, 0);
    resize(480, 800);
    const Screenshot& tall = frame();
    save(tall, "tall.png");
    // The width decides here: 480 / 960 = 0.5 is less than 800 / 640 = 1.25. The design becomes
    // 320 rows high and starts at (800 - 320) / 2 = 240.
    EXPECT_EQ(renderer.letterbox().scale(), 0.5);
    EXPECT_EQ(renderer.letterbox().viewportY(), 240);
    EXPECT_PIXEL(tall, 240, 120, 0, 0, 0);
    EXPECT_PIXEL(tall, 240, 400, 0, 200, 0);
    EXPECT_PIXEL(tall, 240, 680, 0, 0, 0);
    EXPECT_EQ(Director::shared().getWinSize(), Size(960, 640));
}

TEST_F(SdlWindowTest, BadImagesAndFontsFallBackWithALoggedError) {
    // A PNG whose header is whole (so the texture cache takes it) but whose data is not.
    {
        // The path is rebuilt the way SetUp builds it, because dir_ is private to the fixture and
        // the test is a derived class.
        std::ifstream in(fs::temp_directory_path() / ("sdl_window_test_" + std::to_string(::getpid())) / "red.png",
                         std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The PNG signature and the IHDR chunk take 8 + 25 = 33 bytes, so 40 bytes keep the
        // image's size readable while the data after it turns to junk.
        bytes.resize(40);
        bytes += std::string(200, '\x5a');
        std::ofstream(FileUtils::shared().getSearchPaths()[0] + "broken.png", std::ios::binary) << bytes;
    }
    // The name is appended directly, which relies on the stored search path ending in a separator.
    const std::string badFont = FileUtils::shared().getSearchPaths()[0] + "broken.ttf";
    std::ofstream(badFont, std::ios::binary) << "not a font";
    SdlRenderer& renderer = open(960, 640, badFont);
    EXPECT_FALSE(renderer.hasFont());
    EXPECT_TRUE(console.contains("cannot open the font"));
    ScenePtr s = scene();
    auto broken = Sprite::create("broken.png");
    ASSERT_NE(broken->getTexture(), nullptr);
    broken->setPosition(480, 320);
    s->addChild(broken);
    auto label = Label::createWithSystemFont("no font here", "", 30);
    label->setPosition(480, 100);
    s->addChild(label);
    // The scene is drawn twice so that the search further down can tell an error logged once from
    // one logged per frame.
    frame();
    const Screenshot& shot = frame();
    // The sprite spans columns 430 to 530 and rows 270 to 370. This point is near its lower left
    // corner, away from the name in the middle.
    EXPECT_PIXEL(shot, 440, 360, 56, 56, 118);            // a placeholder, not the image
    EXPECT_FALSE(near(shot.at(480, 540), 0, 0, 255, 2));  // a bar stands in for the text
    EXPECT_EQ(std::count(console.text().begin(), console.text().end(), '\n') < 20, true);
    const std::string log = console.text();
    const auto first = log.find("cannot load the image");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("cannot load the image", first + 1), std::string::npos);  // once, not per frame

    // No font at all.
    Director::shared().setRenderer(nullptr);
    // The Director has let go of its renderer by now, so this one is the sole user of the window's
    // SDL renderer.
    auto none = std::make_unique<SdlRenderer>(window->renderer(), "");
    EXPECT_FALSE(none->hasFont());
    EXPECT_TRUE(console.contains("no font found"));
    EXPECT_EQ(none->measureText("abc", 20), 0);
}

TEST_F(SdlWindowTest, RealFontMeasuresAndBitmapFontsDraw) {
    SdlRenderer& renderer = open();
    ASSERT_TRUE(renderer.hasFont());
    const double latin = renderer.measureText("Label", 40);
    const double cjk = renderer.measureText("中文", 40);
    EXPECT_GT(latin, 40);
    EXPECT_NEAR(cjk, 80, 8);  // a CJK face sets ideographs one em wide
    // A one-glyph bitmap font whose glyph is the sheet's white quadrant.
    const std::string dir = FileUtils::shared().getSearchPaths()[0];
    // The glyph's cell starts at (20, 20) in the sheet, its white quadrant, and the advance equals
    // the glyph's width, so neighbours touch without a gap.
    std::ofstream(dir + "num.fnt") << "info size=20\ncommon lineHeight=20 base=16\npage id=0 file=\"sheet.png\"\n"
                                      "char id=49 x=20 y=20 width=20 height=20 xoffset=0 yoffset=0 xadvance=20\n";
    ScenePtr s = scene({0, 0, 0, 255});
    auto label = Label::createWithSystemFont("11", "num.fnt", 16);  // a 20-unit line
    label->setAnchorPoint({0, 0});
    label->setPosition(100, 100);
    s->addChild(label);
    const Screenshot& shot = frame();
    // Two glyphs of 20 from x = 100 cover columns 100 to 140, and the line above y = 100 covers
    // rows 520 to 540. The first two checks hit one glyph each; x = 150 lies past the end.
    EXPECT_PIXEL(shot, 110, 530, 255, 255, 255);
    EXPECT_PIXEL(shot, 130, 530, 255, 255, 255);
    EXPECT_PIXEL(shot, 150, 530, 0, 0, 0);
    // A broken one falls back to the system font, logged.
    auto bad = Label::createWithSystemFont("x", "nowhere.fnt", 16);
    s->addChild(bad);
    frame();
    EXPECT_TRUE(console.contains("bitmap font not found: nowhere.fnt"));
}

TEST_F(SdlWindowTest, OutlineAndGlowDrawAroundTheGlyphs) {
    SdlRenderer& renderer = open();
    ASSERT_TRUE(renderer.hasFont());
    ScenePtr s = scene({0, 0, 0, 255});
    auto make = [&](double y) {
        auto label = Label::createWithSystemFont("II", "", 40);
        label->setTextColor({0, 0, 0, 255});  // black on black: only the stroke or halo shows
        label->setAnchorPoint({0, 0});
        label->setPosition(100, y);
        s->addChild(label);
        return label;
    };
    make(400)->enableOutline({255, 0, 0, 255}, 3);
    make(200)->enableGlow({0, 255, 0, 255});
    // The plain label is the control: its count must be zero, which shows that the coloured pixels
    // of the other two come from their effects.
    make(50);
    const Screenshot& shot = frame();
    save(shot, "outline_glow.png");
    // The test is passed in as a callable, so one loop over columns 90 to 199 serves three colour
    // conditions. The row bands leave about 10 pixels around each label for the stroke or halo.
    auto count = [&](int y0, int y1, auto test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 90; x < 200; ++x)
                if (test(shot.at(x, y))) ++n;
        return n;
    };
    // Screen rows run downwards: the label at design y 400 covers rows 190..240.
    EXPECT_GT(count(180, 250, [](const Color4B& c) { return c.r > 150 && c.g < 80; }), 20);
    EXPECT_GT(count(380, 450, [](const Color4B& c) { return c.g > 40 && c.r < 40; }), 20);
    EXPECT_EQ(count(530, 600, [](const Color4B& c) { return c.r > 40 || c.g > 40 || c.b > 40; }), 0);
}

}  // namespace
