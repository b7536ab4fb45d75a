/*
 * Tests the mapping between window pixels and design coordinates, then the translation of SDL
 * events into touches and custom events. The fixture runs a scene in the shared Director and
 * registers listeners that write what they receive into vectors. Tests hand made-up events
 * straight to SdlInput::handle, whose result tells whether the loop goes on, and compare the
 * recorded phases, points and event names. SdlInput asks a callback for the design and window
 * sizes, so a test can change the window without rebuilding it.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "platform/sdl/Letterbox.h"
#include "platform/sdl/SdlInput.h"
#include "platform/touch/CustomEvents.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/EventListenerTouchOneByOne.h"
#include "support/ClientTest.h"

namespace {

using platform::Director;
using platform::Letterbox;
using platform::SdlInput;
using platform::Size;
using platform::Vec2;

TEST(LetterboxTest, FitsTheDesignWholeAndCentred) {
    struct Case {
        Size window;
        double scale, x, y;
    };
    // The scale is the smaller of the two ratios and the rest is split into equal bars. For 1920 x
    // 1080 the ratios are 2 and 1.6875; the design becomes 1620 wide, which leaves (1920 - 1620) /
    // 2 = 150 on each side.
    const Case cases[] = {
        {{960, 640}, 1, 0, 0},     // the design aspect: no bars
        {{1440, 640}, 1, 240, 0},  // wider: bars left and right
        {{960, 960}, 1, 0, 160},   // taller: bars above and below
        {{480, 320}, 0.5, 0, 0},   // smaller
        {{1920, 1080}, 1.6875, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
        const Letterbox box({960, 640}, c.window);
        EXPECT_DOUBLE_EQ(box.scale(), c.scale);
        EXPECT_DOUBLE_EQ(box.viewportX(), c.x);
        EXPECT_DOUBLE_EQ(box.viewportY(), c.y);
        EXPECT_NEAR(box.viewportWidth() / box.viewportHeight(), 1.5, 1e-12);
        // Design corners land on the viewport's corners, and back.
        const Vec2 topLeft = box.toWindow({0, 640});
        EXPECT_DOUBLE_EQ(topLeft.x, c.x);
        EXPECT_DOUBLE_EQ(topLeft.y, c.y);
        const Vec2 p = box.toDesign(box.toWindow({123.5, 456.25}));
        EXPECT_NEAR(p.x, 123.5, 1e-9);
        EXPECT_NEAR(p.y, 456.25, 1e-9);
        EXPECT_FALSE(box.contains({c.x - 1, c.y + 1}) && c.x > 0);
    }
}

// Zero, negative and NaN sides must not reach a division. NaN needs its own row because every
// ordered comparison with it is false, so a plain "<= 0" test would let it through.
TEST(LetterboxTest, DegenerateSizesGiveTheIdentity) {
    for (const Size& window : {Size(0, 640), Size(960, -1), Size(NAN, 640)}) {
        const Letterbox box({960, 640}, window);
        EXPECT_EQ(box.scale(), 1);
        const Vec2 p = box.toDesign({10, 0});
        EXPECT_TRUE(p.isFinite());
    }
}

SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union whose motion and button members are laid out differently, so the
    // coordinates must go into the member that matches the type. The button argument has no effect
    // on a motion event.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event keyUp(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

// A running scene with one listener that records every touch phase with its design location.
class SdlInputTest : public testsupport::ClientTest {
protected:
    SdlInputTest()
        : input(Director::shared().eventDispatcher(), [this](Size& d, Size& w) { d = design, w = windowSize; }) {
        auto& director = Director::shared();
        scene = platform::Scene::create();
        director.runWithScene(scene);
        // A step of zero runs one pass of the loop without advancing time, before the listeners
        // below are registered.
        director.mainLoop(0);
        auto listener = platform::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](platform::Touch& t, platform::Event&) {
            record("began", t.getLocation());
            // Returning true claims the touch, so its later phases are delivered to this listener
            // as well.
            return true;
        };
        listener->onTouchMoved = [this](platform::Touch& t, platform::Event&) { record("moved", t.getLocation()); };
        listener->onTouchEnded = [this](platform::Touch& t, platform::Event&) { record("ended", t.getLocation()); };
        listener->onTouchCancelled = [this](platform::Touch& t, platform::Event&) {
            record("cancelled", t.getLocation());
        };
        director.eventDispatcher().addEventListenerWithSceneGraphPriority(listener, scene.get());
        for (const char* name :
             {platform::kEventKeyBack, platform::kEventComeToBackground, platform::kEventComeToForeground}) {
            director.eventDispatcher().addCustomEventListener(
                name, [this](platform::EventCustom& e) { events.push_back(e.getEventName()); });
        }
    }
    // The Director is shared and its dispatcher was given lambdas that capture this fixture. The
    // reset runs in the destructor body, while the vectors they write to still exist.
    ~SdlInputTest() override { Director::shared().reset(); }

    // Both vectors grow together, so phases[i] and points[i] belong to the same callback.
    void record(const std::string& phase, const Vec2& at) {
        phases.push_back(phase);
        points.push_back(at);
    }

    // The two sizes are declared ahead of input, so they hold their values before SdlInput is
    // constructed with the callback that reads them.
    Size design{960, 640};
    Size windowSize{1440, 640};
    platform::ScenePtr scene;
    SdlInput input;
    std::vector<std::string> phases;
    std::vector<Vec2> points;
    std::vector<std::string> events;
};

TEST_F(SdlInputTest, LeftButtonIsTheSingleTouchInDesignSpace) {
    // 1440 x 640: the design sits 240 px from the left edge, y flips.
    EXPECT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONDOWN, 340, 140)));
    EXPECT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONDOWN, 340, 140, SDL_BUTTON_RIGHT)));  // not a touch
    EXPECT_TRUE(input.handle(mouse(SDL_MOUSEMOTION, 360, 150)));
    // Releasing the right button must not end the touch that the left one began. handle still
    // returns true, since its result speaks of the loop and not of whether the event was used.
    EXPECT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONUP, 380, 160, SDL_BUTTON_RIGHT)));
    EXPECT_TRUE(input.isTouchDown());
    EXPECT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONUP, 380, 160)));
    EXPECT_FALSE(input.isTouchDown());
    // Moves without the button are hover, not touches.
    input.handle(mouse(SDL_MOUSEMOTION, 500, 500));
    ASSERT_EQ(phases, (std::vector<std::string>{"began", "moved", "ended"}));
    // 340 - 240 = 100 across, and 640 - 140 = 500 up from the bottom.
    EXPECT_EQ(points[0], Vec2(100, 500));
    EXPECT_EQ(points[1], Vec2(120, 490));
    EXPECT_EQ(points[2], Vec2(140, 480));
}

TEST_F(SdlInputTest, ScaledWindowMapsThroughTheScale) {
    windowSize = {1920, 1280};  // twice the design
    // At scale 2 there are no bars: x is 200 / 2 = 100 and y is 640 - 1280 / 2 = 0, the bottom
    // edge of the design.
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 200, 1280));
    input.handle(mouse(SDL_MOUSEBUTTONUP, 1920, 0));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], Vec2(100, 0));
    EXPECT_EQ(points[1], Vec2(960, 640));
}

// Events are raised on a change of state: the repeated focus messages add nothing to the list, and
// neither does the release of an ordinary key.
TEST_F(SdlInputTest, EscapeIsTheBackKeyAndFocusIsBackgroundAndForeground) {
    input.handle(keyUp(SDLK_a));
    input.handle(keyUp(SDLK_ESCAPE));
    input.handle(window(SDL_WINDOWEVENT_FOCUS_LOST));
    input.handle(window(SDL_WINDOWEVENT_FOCUS_LOST));  // already in the background
    input.handle(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    input.handle(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(events, (std::vector<std::string>{platform::kEventKeyBack, platform::kEventComeToBackground,
                                                platform::kEventComeToForeground}));
}

// The release may happen over another window and not arrive here, so losing focus has to close the
// touch. A late button-up must then add neither an "ended" nor a second "cancelled".
TEST_F(SdlInputTest, FocusLostDuringAPressCancelsIt) {
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 340, 140));
    input.handle(window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(input.isTouchDown());
    input.handle(mouse(SDL_MOUSEBUTTONUP, 340, 140));  // the press is over already
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(SdlInputTest, CloseAndQuitStopTheLoop) {
    // false asks the caller to leave its loop; other window events, such as the resize below, keep
    // it running.
    EXPECT_FALSE(input.handle(window(SDL_WINDOWEVENT_CLOSE)));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(input.handle(quit));
    EXPECT_TRUE(input.handle(window(SDL_WINDOWEVENT_RESIZED)));
}

TEST_F(SdlInputTest, AThrowingListenerDoesNotEscape) {
    Director::shared().eventDispatcher().addCustomEventListener(
        platform::kEventKeyBack, [](platform::EventCustom&) { throw std::runtime_error("boom"); });
    EXPECT_TRUE(input.handle(keyUp(SDLK_ESCAPE)));
    // The exception ends up in errors, which comes from the ClientTest base. The assertion guards
    // the access to errors[0] that follows.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message.find("boom"), std::string::npos);
}

}  // namespace
