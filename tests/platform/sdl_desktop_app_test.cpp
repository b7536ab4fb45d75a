/*
 * Runs the desktop client's loop and checks how many frames it makes and what ends it: a frame or
 * time limit, a signal, a stop request or a closed window. Most of the loop tests pass in a fake
 * pacer, so frame times are exact and nothing really waits. Actions are queued through the shared
 * scheduler for a chosen frame before loop() is called, because the loop blocks until it ends. The
 * last test needs a virtual X display and is skipped without one.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/AudioEngine.h"
#include "platform/Scheduler.h"
#include "platform/UserDefault.h"
#include "platform/desktop/DesktopApp.h"
#include "platform/scene/Director.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/sdl/SdlAudioEngine.h"
#include "platform/sdl/SdlRenderer.h"
#include "support/ClientTest.h"
#include "support/Xvfb.h"

namespace {

using platform::DesktopApp;
using platform::Director;
using platform::Scheduler;

// Time moves only when the loop waits, plus whatever a test says a frame cost.
class FakePacer : public platform::FramePacer {
public:
    double now() override { return t; }
    // The target is recorded even when it has already passed, but time never moves backwards: a
    // late frame leaves t as it is.
    void waitUntil(double seconds) override {
        waits.push_back(seconds);
        if (seconds > t) t = seconds;
    }
    // Starts away from zero because waits are absolute times, as the check for 100 + 2/60 + 0.05
    // shows.
    double t = 100;
    std::vector<double> waits;
};

class DesktopAppTest : public testsupport::ClientTest {
protected:
    ~DesktopAppTest() override { Director::shared().reset(); }

    // Runs `what` in the frame whose number (from 1) is `frame`.
    void atFrame(int frame, std::function<void()> what) {
        // The counter is shared because the callback outlives this call and may be copied. It
        // counts from the moment of scheduling, and the test for equality lets `what` run once
        // although the callback stays scheduled.
        auto count = std::make_shared<int>(0);
        Scheduler::shared().schedule([count, frame, what](double) {
            if (++*count == frame) what();
        });
    }

    FakePacer pacer;
};

TEST(DesktopAppOptionsTest, ReadsItsOwnArgumentsAndLeavesTheRest) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        bool headless;
        std::int64_t frames;
        double seconds;
    };
    // A limit of -1 means none was given. Unknown arguments such as --server x are passed over,
    // while a known one with a missing or malformed value fails the parse.
    const Case cases[] = {
        {{}, true, false, -1, -1},
        {{"--headless"}, true, true, -1, -1},
        {{"--server", "x", "--frames", "10"}, true, false, 10, -1},
        {{"--seconds", "1.5", "--headless"}, true, true, -1, 1.5},
        {{"--frames"}, false, false, -1, -1},
        {{"--frames", "ten"}, false, false, -1, -1},
        {{"--frames", "-3"}, false, false, -1, -1},
        {{"--seconds", "inf"}, false, false, -1, -1},
        {{"--seconds", "2x"}, false, false, -1, -1},
    };
    for (const Case& c : cases) {
        // The program name comes first, as in main, so the parser has to start after it.
        std::vector<const char*> argv{"client"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string trace;
        for (const char* a : argv) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        DesktopApp::Options options;
        std::string error;
        EXPECT_EQ(DesktopApp::Options::parse(static_cast<int>(argv.size()), argv.data(), options, &error), c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        // What a failed parse leaves in the options is not promised, so it is not checked.
        if (!c.ok) continue;
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.frames, c.frames);
        EXPECT_EQ(options.seconds, c.seconds);
    }
    DesktopApp::Options options;
    const char* font[] = {"client", "--font", "/fonts/a.ttf", "--software"};
    // The error pointer may be null when the caller does not want the text.
    ASSERT_TRUE(DesktopApp::Options::parse(4, font, options, nullptr));
    EXPECT_EQ(options.font, "/fonts/a.ttf");
    EXPECT_TRUE(options.software);
}

TEST_F(DesktopAppTest, HeadlessRunsBoundedFramesAtSixtyASecond) {
    DesktopApp::Options options;
    options.headless = true;
    options.frames = 5;
    DesktopApp app(options, &pacer);
    app.open();
    EXPECT_FALSE(app.isWindowed());
    EXPECT_EQ(app.renderer(), nullptr);
    EXPECT_TRUE(console.contains("headless"));
    std::vector<double> dts;
    Scheduler::shared().schedule([&](double dt) { dts.push_back(dt); });
    // The third frame takes 50 ms: the next starts at once, and the one after is a period later.
    atFrame(3, [&] { pacer.t += 0.05; });
    EXPECT_EQ(app.loop(), 5);
    EXPECT_EQ(Director::shared().getTotalFrames(), 5u);
    ASSERT_EQ(dts.size(), 5u);
    // The first frame has no earlier one to measure from, so its time step is 0.
    EXPECT_DOUBLE_EQ(dts[0], 0);
    EXPECT_NEAR(dts[1], 1.0 / 60, 1e-9);
    EXPECT_NEAR(dts[3], 0.05, 1e-9);  // the real time the slow frame took
    // One wait follows each frame, the last included.
    ASSERT_EQ(pacer.waits.size(), 5u);
    EXPECT_NEAR(pacer.waits[1] - pacer.waits[0], 1.0 / 60, 1e-9);
    // The third frame starts at 100 + 2/60 and costs 0.05, which passes its deadline of 100 +
    // 3/60. The schedule then restarts from the current time, so later frames keep the full
    // period.
    EXPECT_NEAR(pacer.waits[2], 100 + 2.0 / 60 + 0.05, 1e-9);  // no rush to catch up
    EXPECT_NEAR(pacer.waits[3] - pacer.waits[2], 1.0 / 60, 1e-9);
}

TEST_F(DesktopAppTest, RunIsWhatMainCalls) {
    bool started = false;
    // Writable arrays, because run takes a char** as main does and a string literal cannot be used
    // for that.
    char a0[] = "client", a1[] = "--headless", a2[] = "--frames", a3[] = "0", bad[] = "zero";
    char* argv[] = {a0, a1, a2, a3};
    // With a limit of 0 frames the start-up is still called. Its exception does not escape from
    // run, and the result stays 0.
    EXPECT_EQ(DesktopApp::run(4, argv,
                              [&]() -> bool {
                                  started = true;
                                  throw std::runtime_error("start-up failed");
                              }),
              0);
    EXPECT_TRUE(started);
    ASSERT_EQ(errors.size(), 1u);  // the start-up's error went to the handler, the client went on
    EXPECT_EQ(errors[0].where, "start-up");
    EXPECT_TRUE(console.contains("client stopped"));
    argv[3] = bad;
    // A command line that cannot be parsed gives 2, which tells it apart from a normal end.
    EXPECT_EQ(DesktopApp::run(4, argv), 2);
    EXPECT_TRUE(console.contains("--frames needs a whole number"));

    // Headless with no limit: a start-up that leaves nothing to run ends the client at once.
    console.clear();
    // A count of 2 hides the last two entries, so only --headless is seen and no frame limit
    // applies.
    EXPECT_EQ(DesktopApp::run(2, argv, [] { return false; }), 0);
    EXPECT_TRUE(console.contains("nothing to run after the start-up"));
    EXPECT_TRUE(console.contains("client stopped"));
}

TEST_F(DesktopAppTest, RunEndsItsScenesBeforeItReturns) {
    char a0[] = "client", a1[] = "--headless", a2[] = "--frames", a3[] = "2";
    char* argv[] = {a0, a1, a2, a3};
    // A weak pointer watches the node without keeping it alive. Its owners are the scene and the
    // start-up's locals, so it expires once the director lets go of the scene.
    std::weak_ptr<platform::Node> child;
    EXPECT_EQ(DesktopApp::run(4, argv,
                              [&] {
                                  auto scene = platform::Scene::create();
                                  auto node = platform::Node::create();
                                  scene->addChild(node);
                                  child = node;
                                  Director::shared().runWithScene(scene);
                                  return true;
                              }),
              0);
    EXPECT_EQ(Director::shared().getRunningScene(), nullptr);
    EXPECT_TRUE(child.expired());  // gone before main returns, not at the director's own destruction
}

TEST_F(DesktopAppTest, TimeLimitStopsTheLoop) {
    DesktopApp::Options options;
    options.headless = true;
    options.seconds = 0.11;
    DesktopApp app(options, &pacer);
    // 6/60 is 0.1, still within 0.11, while 7/60 is about 0.117. loop() is called without open()
    // here, which a headless app accepts.
    EXPECT_EQ(app.loop(), 7);  // frames start at 0, 1/60, ... 6/60; 7/60 is past the limit
}

TEST_F(DesktopAppTest, SigintEndsTheLoopAndFlushesTheStore) {
    const auto dir = std::filesystem::temp_directory_path() / ("desktop_app_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        platform::UserDefault store(dir);
        platform::UserDefault::setShared(&store);
        store.setStringForKey("music", "off");
        DesktopApp::Options options;
        options.headless = true;
        DesktopApp app(options, &pacer);
        // raise() runs the handler before it returns, in the middle of the third frame. That frame
        // is still finished and counted, so the loop returns 3.
        atFrame(3, [] { std::raise(SIGINT); });
        EXPECT_EQ(app.loop(), 3);
        // Checked while the store is still alive, so the save came from the loop's end and not
        // from the store's destructor.
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_TRUE(console.contains("stopped by a signal"));
        // The shared pointer refers to a local object, so it is cleared before the block ends and
        // the store is destroyed.
        platform::UserDefault::setShared(nullptr);
        // The handler is gone again: a second loop does not see the old signal.
        atFrame(1, [&] { app.requestStop(); });
        // The earlier callback cannot raise the signal again, since its count is already past 3.
        // The new one has its own counter and stops the loop in its first frame.
        EXPECT_EQ(app.loop(), 1);
    }
    std::ifstream in(dir / platform::UserDefault::kFileName);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("off"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(DesktopAppTest, NoDisplayFallsBackToHeadless) {
    std::map<std::string, std::string> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        // The value is copied before the variable is removed, because the pointer from getenv may
        // not survive that. Variables that were not set are left out of the map and so stay unset
        // at the end.
        if (const char* value = std::getenv(name)) saved[name] = value;
        ::unsetenv(name);
    }
    // SDL's own choice (which ends on its offscreen driver), then x11 asked for by name.
    for (const char* driver : {"", "x11"}) {
        SCOPED_TRACE(driver);
        if (*driver) ::setenv("SDL_VIDEODRIVER", driver, 1);
        console.clear();
        DesktopApp::Options options;
        // With no window to close, this limit is what ends the loop.
        options.frames = 2;
        DesktopApp app(options, &pacer);
        app.open();
        EXPECT_FALSE(app.isWindowed());
        EXPECT_FALSE(app.hasAudio());
        // Headless was not asked for here, so the log has to say why there is no window.
        EXPECT_TRUE(console.contains("no display"));
        EXPECT_TRUE(console.contains("running headless"));
        EXPECT_EQ(app.loop(), 2);
    }
    ::unsetenv("SDL_VIDEODRIVER");
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
}

TEST_F(DesktopAppTest, WindowRunsUntilClosedAndKeepsItsRenderer) {
    std::string why;
    // Declared outside the inner block, so the display outlives the app and its window.
    auto xvfb = testsupport::Xvfb::start(&why);
    if (!xvfb) GTEST_SKIP() << "no window test here: " << why;
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    DesktopApp::Options options;
    options.software = true;
    {
        // The inner block destroys the app before the last checks, which look at what its
        // destructor put back.
        DesktopApp app(options, &pacer);
        app.open();
        ASSERT_TRUE(app.isWindowed());
        ASSERT_NE(app.renderer(), nullptr);
        EXPECT_TRUE(app.hasAudio());
        // The cast shows which engine is installed: it gives null for anything but the SDL one.
        EXPECT_NE(dynamic_cast<platform::SdlAudioEngine*>(&platform::AudioEngine::shared()), nullptr);
        EXPECT_TRUE(console.contains("renderer software"));
        EXPECT_TRUE(console.contains("audio SDL_mixer"));
        Director::shared().runWithScene(platform::Scene::create());
        // The soft restart puts the null renderer back; the window makes itself a new one.
        atFrame(2, [] { Director::shared().setRenderer(nullptr); });
        // The quit event is queued during the fourth frame, and that frame still counts, so the
        // loop returns 4.
        atFrame(4, [] {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
        EXPECT_EQ(app.loop(), 4);
        ASSERT_NE(app.renderer(), nullptr);
        // The renderer was replaced after the second frame, so its own count is not expected to
        // match the loop's 4.
        EXPECT_GE(app.renderer()->frames(), 1u);
    }
    // Closed: the director and the audio are back on their stand-ins.
    EXPECT_NE(dynamic_cast<platform::NullRenderer*>(&Director::shared().renderer()), nullptr);
    EXPECT_EQ(dynamic_cast<platform::SdlAudioEngine*>(&platform::AudioEngine::shared()), nullptr);
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
