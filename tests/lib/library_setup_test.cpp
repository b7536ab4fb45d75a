/*
 * Checks that library set-up runs once, seeds the random draws from the clock and starts the debug
 * logging chosen in the config. Set-up state, config and texture cache are shared between tests,
 * so they are put back by hand.
 */
#include "lib/LibrarySetup.h"

#include <gtest/gtest.h>

#include "lib/Config.h"
#include "lib/Utils.h"
#include "platform/scene/TextureCache.h"
#include "support/ClientTest.h"

namespace {

struct LibrarySetupTest : testsupport::ClientTest {
    LibrarySetupTest() { qz::LibrarySetup::resetForTests(); }
    ~LibrarySetupTest() override {
        qz::config().DEBUG_MEM = false;
        qz::config().DEBUG_TEXTURE = false;
        qz::LibrarySetup::resetForTests();
    }
};

TEST_F(LibrarySetupTest, SeedsFromTheWallClockOncePerProcess) {
    clock.setNowMs(1'700'000'000'123.0);
    EXPECT_TRUE(qz::LibrarySetup::run());
    const double first = qz::random_in(0, 1);
    EXPECT_FALSE(qz::LibrarySetup::run());  // a second application load finds it done

    // Clears the done mark so that the next run seeds again; otherwise the draw below would
    // continue the first sequence.
    qz::LibrarySetup::resetForTests();
    clock.setNowMs(1'700'000'000'123.0);
    qz::LibrarySetup::run();
    EXPECT_EQ(qz::random_in(0, 1), first);  // same clock, same draws
}

TEST_F(LibrarySetupTest, DebugSwitchesLogMemoryAndTexturesEveryFiveSeconds) {
    qz::config().DEBUG_MEM = true;
    qz::config().DEBUG_TEXTURE = true;
    platform::TextureCache::shared().addTexture("debug/probe.png", 2, 2);
    qz::LibrarySetup::run();
    // The two advances reach 4.9 and 5.1 s, just either side of the first report.
    clock.advance(4.9, 0.1);
    EXPECT_FALSE(console.contains("[MEM]"));
    clock.advance(0.2, 0.1);
    EXPECT_TRUE(console.contains("[MEM] memory in use: ")) << console.text();
    EXPECT_TRUE(console.contains(" KB"));
    EXPECT_TRUE(console.contains("[TEXTURE] texture cache: ")) << console.text();
    EXPECT_TRUE(console.contains("debug/probe.png"));
    platform::TextureCache::shared().removeTextureForKey("debug/probe.png");
}

}  // namespace
