/*
 * Tests the number stepper through direct calls and through real touches on its plus and minus
 * buttons. The fixture logs each of three events with the number at that moment, so one comparison
 * covers both the order of events and the values. Holding a button repeats its step on the
 * manually advanced clock, and the touch tests separate these repeats from the tap counted at
 * release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "support/SceneTest.h"
#include "views/common/NumberBox.h"

namespace {

using platform::Vec2;
using qz::Json;

class NumberBoxTest : public testsupport::SceneTest {
protected:
    // The box is already there, because member initializers run before this body. The number is
    // read when an event fires, so the log shows the value after the step.
    NumberBoxTest() {
        box->setPosition(100, 100);
        scene->addChild(box);
        for (const char* event : {"on_load", "on_add", "on_minus"}) {
            box->bind(event,
                      [this, event] { log.push_back(std::string(event) + " " + std::to_string(box->getNum())); });
        }
    }
    std::shared_ptr<platform::ControlButton> button(const char* outlet) {
        return box->getNode<platform::ControlButton>(outlet);
    }
    Vec2 centre(const char* outlet) {
        auto b = button(outlet);
        return b->convertToWorldSpace({b->getContentSize().width / 2, b->getContentSize().height / 2});
    }
    std::string shown() { return box->getNode<platform::Label>("number")->getString(); }

    std::shared_ptr<qz::NumberBox> box = qz::CCBLayer::create<qz::NumberBox>();
    std::vector<std::string> log;
    platform::TouchInjector touch;
};

TEST_F(NumberBoxTest, TheBoundsDisableTheButtonsAndEveryStepRaisesItsEvent) {
    box->loadInfo({{"num", 99}, {"max_num", 99}});
    EXPECT_FALSE(button("add_btn")->isEnabled());
    // Called directly, past the disabled button: the bound holds here too, yet on_add is still
    // raised, as the log at the end shows.
    box->add();
    EXPECT_EQ(box->getNum(), 99);
    EXPECT_EQ(shown(), "99");

    box->loadInfo({{"num", 1}});
    EXPECT_TRUE(button("minus_btn")->isEnabled());  // at 1 the minus stays usable
    // The step is clamped at 1, but the tap still raises on_minus.
    touch.tap(centre("minus_btn"));
    EXPECT_EQ(box->getNum(), 1);

    // A maximum of 0 lets the minimum drop to 0 as well, which turns the minus button off. These
    // two calls together add a single entry to the log.
    box->setMaxNum(0);
    box->toMin();
    EXPECT_EQ(box->getNum(), 0);
    EXPECT_FALSE(button("minus_btn")->isEnabled());
    EXPECT_FALSE(box->canBuy());
    EXPECT_EQ(shown(), "0");
    EXPECT_EQ(log, (std::vector<std::string>{"on_load 99", "on_add 99", "on_load 1", "on_minus 1", "on_minus 0"}));
}

TEST_F(NumberBoxTest, HoldingRepeatsTheStepAndTheTapStillCountsAtRelease) {
    touch.down(centre("add_btn"));
    clock.advance(0.5);
    // Starts at 1 and gains three steps; the next would be due at 0.60 s.
    EXPECT_EQ(box->getNum(), 4);  // at 0.15, 0.30 and 0.45 s
    touch.up();
    EXPECT_EQ(box->getNum(), 5);  // the button's own tap
    clock.advance(0.5);
    EXPECT_EQ(box->getNum(), 5);
}

TEST_F(NumberBoxTest, AFiftyPointMoveStopsTheRepetition) {
    touch.down(centre("add_btn"));
    clock.advance(0.2);
    // One step so far, at 0.15 s. The next is due at 0.30 s, which the following advance to 0.35 s
    // passes.
    EXPECT_EQ(box->getNum(), 2);
    touch.move(centre("add_btn") + Vec2(0, 49));
    clock.advance(0.15);
    EXPECT_EQ(box->getNum(), 3);  // 49 points: still holding
    // Just one point further than the last move, so it is the distance from where the touch began
    // that counts, not the length of a single move.
    touch.move(centre("add_btn") + Vec2(0, 50));
    clock.advance(0.5);
    EXPECT_EQ(box->getNum(), 3);
    touch.up();  // off the button: no tap
    EXPECT_EQ(box->getNum(), 3);

    box->setVisible(false);  // a hidden box holds nothing
    touch.down(centre("add_btn"));
    clock.advance(0.5);
    touch.up();
    EXPECT_EQ(box->getNum(), 3);
}

}  // namespace
