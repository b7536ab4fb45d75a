/*
 * Drives the progress bar through its two ways of changing: set at once, or flowing to a new ratio
 * over time. A flow past a full bar starts over from empty and reports each refill as a wave, then
 * hands the final ratio to a callback. The fixture gathers waves and callbacks in one log, so
 * their order is tested too, and samples the ratio after each step. The remaining tests cover
 * clamping, the choice between resizing and scaling the fill, a missing style and the blinking
 * shadow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "platform/FileUtils.h"
#include "platform/scene/Scale9Sprite.h"
#include "support/SceneTest.h"
#include "views/common/ColumnarBar.h"

namespace {

using qz::Json;

// The layout's fills are 200 x 20 of a 40-pixel image with caps of 8 on each side.
class ColumnarBarTest : public testsupport::SceneTest {
protected:
    ColumnarBarTest() {
        paths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().addSearchPath("res");
        bar = qz::CCBLayer::create<qz::ColumnarBar>();
        scene->addChild(bar);
        // The handler reads bar when the event arrives, and notes whether the bar already counts
        // as flowing at that moment.
        bar->bind("startNextWave", [this](qz::BaseClass&, const qz::Args& a) {
            log.push_back("wave " + std::to_string(qz::arg<int>(a, 0)) + (bar->isFlowing() ? " flowing" : ""));
        });
    }
    ~ColumnarBarTest() override { platform::FileUtils::shared().setSearchPaths(paths); }

    qz::ColumnarBar::Done done() {
        return [this](std::optional<double> end) {
            // The end ratio is rounded to two decimals so that floating-point residue from 2.3 - 2
            // still logs as "done 0.3". A callback without a value logs plain "done".
            log.push_back(end ? "done " + qz::numberText(std::round(*end * 100) / 100) : "done");
            return false;
        };
    }
    // Frames of 0.01 s, one step of the flow each, while it flows (a gap between waves would
    // end the run early).
    void runFlow() {
        // The limit of 1000 steps, 10 s of clock time, keeps a flow that never ends from hanging
        // the test.
        for (int i = 0; i < 1000 && bar->isFlowing(); ++i) {
            clock.advance(0.01, 0.01);
            // The ratio is sampled only while the flow goes on, so the final value is not in seen
            // and has to be read from the bar.
            if (bar->isFlowing()) seen.push_back(bar->ratio);
        }
    }
    platform::Scale9Sprite& fill() { return *bar->getNode<platform::Scale9Sprite>("columnar_bar"); }

    std::vector<std::string> paths;
    std::shared_ptr<qz::ColumnarBar> bar;
    std::vector<std::string> log;
    std::vector<double> seen;
};

TEST_F(ColumnarBarTest, AFlowPastOneBarRunsInWavesAndEndsWithTheRest) {
    bar->loadInfo(0.5);
    bar->loadInfo(2.3, true, done());
    EXPECT_TRUE(bar->isFlowing());
    runFlow();
    // Going from 0.5 to 2.3 fills the bar at 1 and at 2, hence two waves, and leaves 0.3 for the
    // end.
    EXPECT_EQ(log, (std::vector<std::string>{"wave 1 flowing", "wave 2 flowing", "done 0.3"}));
    EXPECT_FALSE(bar->isFlowing());
    EXPECT_NEAR(bar->ratio, 0.3, 1e-9);
    // 0.5 to 1 in steps of 0.03 (17 steps), twice 0 to 1 less the last step, then 0 to 0.3.
    EXPECT_GT(seen.size(), 17u + 33u + 9u);
    // Together the two bounds allow 60 or 61 samples: more than 59 and fewer than 62.
    EXPECT_LT(seen.size(), 17u + 34u + 11u);
}

TEST_F(ColumnarBarTest, FlowsToNothingDownwardsAndTooFar) {
    bar->loadInfo(0.4);
    bar->flow(0, done());
    EXPECT_EQ(log, (std::vector<std::string>{"done"}));  // at once, no wave
    EXPECT_EQ(bar->ratio, 0);
    EXPECT_FALSE(bar->isFlowing());

    log.clear();
    bar->loadInfo(0.8);
    // The second argument asks for a flow instead of an immediate set. Going down crosses no full
    // bar, so the log holds no wave.
    bar->loadInfo(0.5, true, done());
    runFlow();
    EXPECT_EQ(log, (std::vector<std::string>{"done 0.5"}));
    ASSERT_FALSE(seen.empty());
    // Read backwards, the samples must not decrease, which means that forwards they never rise.
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));  // downwards all the way
    EXPECT_LT(seen.front(), 0.8);
    EXPECT_EQ(bar->ratio, 0.5);

    log.clear();
    bar->flow(51, done());
    EXPECT_TRUE(console.contains("flow ratio is too big: 51"));
    EXPECT_FALSE(bar->isFlowing());
    // Time is moved on to show that the refused flow does not start later either: no callback
    // comes and the ratio stays where it was.
    clock.advance(0.1, 0.01);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bar->ratio, 0.5);
}

TEST_F(ColumnarBarTest, SetBarClampsAndAShortFillIsScaledInstead) {
    struct Case {
        const char* mode;
        double ratio, stored, width, scaleX;
    };
    const Case cases[] = {
        {"scale9", 1.7, 1, 200, 1},        {"scale9", -0.2, 0, 200, 0},
        {"scale9", 0.5, 0.5, 100, 1},      {"scale9", 0.1, 0.1, 20, 1},  // 20 points still hold both caps (16)
        {"scale9", 0.05, 0.05, 200, 0.05},                               // 10 points do not: the whole sprite is scaled
        {"scale", 0.5, 0.5, 200, 0.5},
    };
    // The same bar takes all the cases, so each mode must also undo the other's property: after
    // -0.2 leaves the scale at 0, the 0.5 case needs it back at 1 with the width at 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.ratio));
        bar->loadInfo(Json{{"mode", c.mode}, {"ratio", c.ratio}});
        EXPECT_EQ(bar->ratio, c.stored);
        EXPECT_DOUBLE_EQ(fill().getContentSize().width, c.width);
        EXPECT_EQ(fill().getContentSize().height, 20);
        EXPECT_DOUBLE_EQ(fill().getScaleX(), c.scaleX);
    }
}

TEST_F(ColumnarBarTest, AStyleWithoutImagesIsAnErrorAndTheShadowBlinksUntilStopped) {
    EXPECT_THROW(
        {
            try {
                bar->loadInfo(Json{{"style", "nothere"}, {"ratio", 0.5}});
            } catch (const qz::Error& e) {
                // EXPECT_THROW checks just the type, so the message is compared here and the error
                // is thrown on for the outer check.
                EXPECT_STREQ(e.what(), "image not exist:ui/bars/nothere_a.png");
                throw;
            }
        },
        qz::Error);
    // The refused style is not kept.
    EXPECT_EQ(bar->style, "cardlv");

    auto shadow = bar->getNode<platform::Scale9Sprite>("shadow_bar");
    bar->setShadowBar(0.75, "blink");
    EXPECT_TRUE(shadow->isVisible());
    // 0.75 of the 200-point fill.
    EXPECT_DOUBLE_EQ(shadow->getContentSize().width, 150);
    clock.advance(0.4);
    EXPECT_LT(shadow->getOpacity(), 255);
    // Stopping in the middle of a blink must also restore full opacity, or the shadow would stay
    // half faded.
    bar->stopAllAnims();
    EXPECT_EQ(shadow->getOpacity(), 255);
    EXPECT_EQ(shadow->getNumberOfRunningActions(), 0u);
    bar->loadInfo(0.2);
    EXPECT_FALSE(shadow->isVisible());
}

}  // namespace
