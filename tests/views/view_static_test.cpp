/*
 * Checks how popups are opened, placed, animated and closed through the static openers that a view
 * class gets from ViewStatic. Small view classes of known size stand in for real screens, so tap
 * points and animation positions can be worked out by hand. A masked popup is a child of its mask
 * and the mask a child of the scene, so the tests follow both: the popup goes first and the mask
 * shortly after, except for a mask tap, which takes both at once. Handles that do not own the mask
 * show when it is really destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "lib/Display.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/Wiring.h"
#include "support/SceneTest.h"
#include "views/BaseView.h"
#include "views/FeatureBgView.h"
#include "views/ViewStatic.h"
#include "views/ZOrderConfig.h"

namespace {

using platform::Director;
using platform::Vec2;
using qz::ZOrderConfig;

// A 200 x 100 popup built in code; centred, its box runs from (380, 270) to (580, 370).
class Popup : public qz::ViewStatic<Popup, qz::BaseView> {
    QZ_CLASS(Popup, BaseView)
    explicit Popup(const qz::Json& options = qz::Json::object()) : ViewStatic(options) { setContentSize(200, 100); }
};

// A second class on the same base, there to show that two sibling classes do not share an
// instance.
class OtherPopup : public qz::ViewStatic<OtherPopup, qz::BaseView> {
    QZ_CLASS(OtherPopup, BaseView)
    explicit OtherPopup(const qz::Json& options = qz::Json::object()) : ViewStatic(options) {}
};

// A frame with openers and a screen derived from it, as the tabbed screens derive from their frame.
class Frame : public qz::ViewStatic<Frame, qz::BaseView> {
    QZ_CLASS(Frame, BaseView)
    explicit Frame(const qz::Json& options = qz::Json::object()) : ViewStatic(options) { setContentSize(300, 200); }
};

// ViewStatic appears here at two levels, once for Frame and once for this class. The nearer level
// hides the inherited openers, so a call through FramedScreen builds a FramedScreen.
class FramedScreen : public qz::ViewStatic<FramedScreen, Frame> {
    // Sets no size of its own, so a size of 300 x 200 on this view proves that Frame's constructor
    // ran.
    QZ_CLASS(FramedScreen, Frame)
    explicit FramedScreen(const qz::Json& options = qz::Json::object()) : ViewStatic(options) {}
};

class ViewStaticTest : public testsupport::SceneTest {
protected:
    // The page container's currency bar is a ccb_map row of the product's wiring.
    ViewStaticTest() { qz::Wiring::install(); }

    // Counts how often the view raises the event.
    static std::shared_ptr<int> count(qz::Events& view, const std::string& event) {
        // The counter is shared with the handler, so it stays readable after the view and its
        // handlers are gone.
        auto n = std::make_shared<int>(0);
        view.bind(event, [n] { ++*n; });
        return n;
    }
    platform::Node* mask(const platform::Node& view) const { return view.getParent(); }

    platform::TouchInjector finger;
};

// Main is 0 and the entry at index i after it is 1 + 5 * i: Create is 6 at index 1 and
// NoticeDialog is 71 at index 14. Inserting a layer shifts those above it.
TEST(ZOrderConfigTest, LayerOrdersStepByFive) {
    const std::vector<std::pair<int, int>> orders = {
        {ZOrderConfig::Main, 0},          {ZOrderConfig::Create, 6},
        {ZOrderConfig::Mask, 11},         {ZOrderConfig::RoleUpBox, 16},
        {ZOrderConfig::Tipsbox, 21},      {ZOrderConfig::LoadingView, 26},
        {ZOrderConfig::MarkView, 31},     {ZOrderConfig::RookieView, 36},
        {ZOrderConfig::StoryView, 41},    {ZOrderConfig::ShieldLayer, 46},
        {ZOrderConfig::Bulletin, 51},     {ZOrderConfig::CloudEffect, 56},
        {ZOrderConfig::NetOffDialog, 61}, {ZOrderConfig::OtherLoginDialog, 66},
        {ZOrderConfig::NoticeDialog, 71},
    };
    for (std::size_t i = 0; i < orders.size(); ++i) EXPECT_EQ(orders[i].first, orders[i].second) << i;
}

TEST_F(ViewStaticTest, CreateCentresTheViewOnTheRunningSceneAtCreateAndSwallowsTaps) {
    // A tappable layer over the full 960 x 640 at order 1, below the popup's 6, records the taps
    // that get past the popup.
    auto under = qz::BaseView::create();
    under->setContentSize(960, 640);
    int reached = 0;
    qz::NodeExt(under).makeTap([&] { ++reached; });
    scene->addChild(under, 1);

    auto view = Popup::createView();
    EXPECT_EQ(view->getParent(), scene.get());
    EXPECT_EQ(view->getLocalZOrder(), ZOrderConfig::Create);
    EXPECT_EQ(view->getAnchorPoint(), (Vec2{0.5, 0.5}));
    EXPECT_EQ(view->getPosition(), (Vec2{480, 320}));
    // The centre lies inside the popup's box and is swallowed. The point (100, 100) lies outside
    // it, and since this opener adds no mask, that tap reaches the layer below.
    finger.tap({480, 320});
    EXPECT_EQ(reached, 0);
    finger.tap({100, 100});
    EXPECT_EQ(reached, 1);
}

TEST_F(ViewStaticTest, GetInstanceIsPerClassAndForgottenAtCleanup) {
    auto first = Popup::getInstance();
    EXPECT_EQ(Popup::getInstance(), first);
    // Asking hasInstance creates nothing, so it can be checked before the first getInstance of
    // that class.
    EXPECT_FALSE(OtherPopup::hasInstance());
    auto other = OtherPopup::getInstance();
    // The two pointers have unrelated static types, so they are compared as their common Node
    // base.
    EXPECT_NE(static_cast<platform::Node*>(other.get()), static_cast<platform::Node*>(first.get()));

    first->removeFromParent();
    // The test still holds the first view, so the slot is emptied by the removal and not by
    // destruction. That also keeps its address in use, which makes the comparison with the second
    // view meaningful.
    EXPECT_FALSE(Popup::hasInstance());
    auto second = Popup::getInstance();
    EXPECT_NE(second, first);
    second->removeFromParent();
    other->removeFromParent();
}

TEST_F(ViewStaticTest, EveryOpenerOfADerivedScreenOpensTheLeaf) {
    // Checked at compile time: the openers return the leaf type, so callers need no cast.
    static_assert(std::is_same_v<decltype(FramedScreen::createWithBg()), std::shared_ptr<FramedScreen>>);
    static_assert(std::is_same_v<decltype(FramedScreen::getInstance()), std::shared_ptr<FramedScreen>>);
    const qz::Json params{{"title", "t"}};
    // Each entry wraps one opener with the same parameters, so a single loop can hold them to the
    // same rules. The name is printed when an entry fails.
    const std::vector<std::pair<std::string, std::function<std::shared_ptr<FramedScreen>()>>> openers = {
        {"createView", [&] { return FramedScreen::createView(params); }},
        {"createWithMask",
         [&] { return FramedScreen::createWithMask(params, ZOrderConfig::Mask, "close", 1, "none"); }},
        {"createWithBg", [&] { return FramedScreen::createWithBg(params); }},
        {"createWithFillBg", [&] { return FramedScreen::createWithFillBg(params); }},
        {"createInBg", [&] { return FramedScreen::createInBg(params); }},
        {"createInBgFill", [&] { return FramedScreen::createInBgFill(params); }},
        {"createScene", [&] { return FramedScreen::createScene(params).second; }},
    };
    for (const auto& [name, open] : openers) {
        auto view = open();
        ASSERT_TRUE(view) << name;
        // Binding a reference first gives typeid a plain polymorphic object, for which it reports
        // the run-time type and not the declared one.
        const platform::Node& opened = *view;
        EXPECT_EQ(typeid(opened), typeid(FramedScreen)) << name;
        EXPECT_EQ(view->className(), "FramedScreen") << name;
        EXPECT_TRUE(view->isInstanceOf<Frame>()) << name;
        EXPECT_EQ(view->fields()["title"], "t") << name;
        EXPECT_EQ(view->getContentSize(), platform::Size(300, 200)) << name;  // the frame's constructor ran
    }

    // One slot per class, whichever level asks first.
    auto screen = FramedScreen::getInstance();
    EXPECT_EQ(screen->className(), "FramedScreen");
    EXPECT_FALSE(Frame::hasInstance());
    auto frame = Frame::getInstance();
    EXPECT_EQ(frame->className(), "Frame");
    EXPECT_EQ(FramedScreen::getInstance(), screen);
    screen->removeFromParent();
    EXPECT_FALSE(FramedScreen::hasInstance());
    // Removing the derived screen empties its own slot and leaves Frame's instance in place.
    EXPECT_EQ(Frame::getInstance(), frame);

    frame->removeFromParent();
    // Clears the views the loop left in the scene. The shared background container goes with them
    // and must give up its instance slot.
    scene->removeAllChildren();
    EXPECT_FALSE(qz::FeatureBgView::hasInstance());
}

TEST_F(ViewStaticTest, MaskTapClosesOnlyWithFlagOne) {
    // Flag 1 makes a mask tap raise the event and close; with 0, 2 or 3 the same tap does nothing.
    for (int flag : {1, 0, 2, 3}) {
        SCOPED_TRACE(flag);
        auto view = Popup::createWithMask(qz::Json::object(), ZOrderConfig::Mask, "dismissed", flag, "none");
        // The handle is taken while the popup is still attached, because getParent gives null once
        // it has closed. It does not keep the mask alive, so expired() shows its destruction.
        platform::NodeHandle maskHandle = view->getParent()->handle();
        auto closes = count(*view, "dismissed");
        EXPECT_EQ(maskHandle.lock()->getParent(), scene.get());
        EXPECT_EQ(maskHandle.lock()->getLocalZOrder(), ZOrderConfig::Mask);

        // The point (50, 50) is outside the popup's box and so falls on the mask.
        finger.tap({50, 50});
        if (flag == 1) {
            EXPECT_EQ(*closes, 1);
            // Gone in the same frame, no closing animation.
            EXPECT_EQ(view->getParent(), nullptr);
            EXPECT_TRUE(maskHandle.expired());
            frame();
            // One more frame must not raise the event a second time.
            EXPECT_EQ(*closes, 1);
        } else {
            EXPECT_EQ(*closes, 0);
            EXPECT_EQ(view->getParent(), maskHandle.lock().get());
            // The mask did not close by itself, so the test removes it; the next round needs an
            // empty scene for its child count.
            maskHandle.lock()->removeFromParent();
        }
        frame();
        EXPECT_EQ(scene->getChildrenCount(), 0u);
    }
}

TEST_F(ViewStaticTest, TapOnThePopupNeverReachesTheMask) {
    auto view = Popup::createWithMask(qz::Json::object(), ZOrderConfig::Mask, "close", 1, "none");
    auto closes = count(*view, "close");
    finger.tap({480, 320});
    // One unit inside the lower left corner at (380, 270), so the popup's whole box blocks the
    // mask, not just its middle.
    finger.tap({381, 271});
    EXPECT_EQ(*closes, 0);
    EXPECT_NE(view->getParent(), nullptr);
}

TEST_F(ViewStaticTest, DefaultAnimationGrowsAndItsRemoveShrinksThenTheMaskFollows) {
    auto view = Popup::createWithMask();
    platform::NodeHandle maskHandle = view->getParent()->handle();
    // The popup starts at a tenth of its size in the frame it opens and reaches full size after
    // 0.15 s.
    EXPECT_DOUBLE_EQ(view->getScale(), 0.1);
    clock.advance(0.15, 0.005);
    EXPECT_NEAR(view->getScale(), 1, 1e-9);

    // remove() only starts the closing here; the popup stays attached until the 0.15 s shrink
    // ends, checked in two halves of 0.075 s.
    view->remove();
    clock.advance(0.075, 0.005);
    EXPECT_GT(view->getScale(), 1);  // back-in swings outward before it shrinks
    EXPECT_NE(view->getParent(), nullptr);
    clock.advance(0.075, 0.005);
    EXPECT_EQ(view->getParent(), nullptr);
    EXPECT_NEAR(view->getScale(), 0.1, 1e-9);
    // The mask stays until 0.01 s after the popup's cleanup.
    ASSERT_FALSE(maskHandle.expired());
    EXPECT_EQ(maskHandle.lock()->getParent(), scene.get());
    // At 0.005 s after the popup has gone the mask is still there; the next step brings the total
    // to 0.015 s, past its 0.01 s delay.
    clock.advance(0.005, 0.005);
    EXPECT_FALSE(maskHandle.expired());
    clock.advance(0.01, 0.005);
    EXPECT_TRUE(maskHandle.expired());
}

TEST_F(ViewStaticTest, MoveInMoveOutSwingsAndSettlesAtTheCentreAfterOneSecond) {
    auto view = Popup::createWithMask(qz::Json::object(), ZOrderConfig::Mask, "close", 1, "MoveInMoveOut");
    // Starts just above the top edge: H + h / 2.
    EXPECT_EQ(view->getPosition(), (Vec2{480, 690}));
    // The time is counted from the previous row, not from the start: 0.3 + 0.3 + 0.2 + 0.1 + 0.1
    // gives one second. The heights are offsets from the centre at 320, so 195 is 125 below and
    // 395 is 75 above.
    struct Step {
        double after;
        double y;
    };
    // 125 below, 75 above, 25 below, 25 above, then the centre.
    for (const Step s : {Step{0.3, 195}, Step{0.3, 395}, Step{0.2, 295}, Step{0.1, 345}, Step{0.1, 320}}) {
        clock.advance(s.after, 0.005);
        EXPECT_NEAR(view->getPositionY(), s.y, 1e-3) << s.y;
        EXPECT_NEAR(view->getPositionX(), 480, 1e-9);
    }
    // The closing takes 0.3 s and ends at the starting height of 690. Halfway through, the popup
    // must still be attached.
    view->remove();
    clock.advance(0.15, 0.005);
    EXPECT_NE(view->getParent(), nullptr);
    clock.advance(0.15, 0.005);
    EXPECT_EQ(view->getParent(), nullptr);
    EXPECT_NEAR(view->getPositionY(), 690, 1e-3);
    // Leaves room for the mask's short delay, after which the scene is empty.
    clock.advance(0.02, 0.005);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// The close belongs to the view, whichever class level opened it.
TEST_F(ViewStaticTest, ADerivedScreenClosesWithTheAnimationItsOpenerChose) {
    struct Case {
        std::string animation;
        double closeSeconds;
    };
    // The closing time belongs to the animation name given at opening; zero means the view is
    // detached within the remove() call.
    for (const Case& c : {Case{"default", 0.15}, Case{"MoveInMoveOut", 0.3}, Case{"none", 0}}) {
        SCOPED_TRACE(c.animation);
        auto view = FramedScreen::createWithMask(qz::Json::object(), ZOrderConfig::Mask, "close", 1, c.animation);
        // One second covers the longest of these openings, so the closing does not start in the
        // middle of one.
        clock.advance(1.0, 0.005);
        view->remove();
        if (c.closeSeconds > 0) {
            // Looks 0.01 s before the end and 0.005 s after it: for 0.15 s that is at 0.14 and at
            // 0.155.
            clock.advance(c.closeSeconds - 0.01, 0.005);
            EXPECT_NE(view->getParent(), nullptr);
            clock.advance(0.015, 0.005);
        }
        EXPECT_EQ(view->getParent(), nullptr);
        clock.advance(0.02, 0.005);
        EXPECT_EQ(scene->getChildrenCount(), 0u);
    }
}

TEST_F(ViewStaticTest, UnknownAnimationRemovesAtOnceAndAScenelessOpenDoesNotFail) {
    auto view = Popup::createWithMask(qz::Json::object(), ZOrderConfig::NoticeDialog, "close", 1, "none");
    EXPECT_EQ(view->getParent()->getLocalZOrder(), ZOrderConfig::NoticeDialog);
    // A name without an animation skips the growing, so the scale is 1 from the start and remove()
    // needs no time for the popup itself.
    EXPECT_DOUBLE_EQ(view->getScale(), 1);
    view->remove();
    EXPECT_EQ(view->getParent(), nullptr);
    clock.advance(0.02, 0.005);
    EXPECT_EQ(scene->getChildrenCount(), 0u);

    // Both the director and the fixture let go of the scene, so the next opener finds none
    // running.
    Director::shared().reset();
    scene.reset();
    // Without a scene the opener still returns a view. It has no parent, so this pointer is what
    // keeps it alive.
    auto lone = Popup::createView();
    EXPECT_EQ(lone->getParent(), nullptr);
    EXPECT_TRUE(console.contains("no running scene"));
}

TEST_F(ViewStaticTest, CreateSceneHoldsANewView) {
    // The opener returns the scene with the view already in it; the caller holds both, and the
    // fixture's own scene is a different one.
    auto [newScene, view] = Popup::createScene(qz::Json{{"title", "x"}});
    ASSERT_TRUE(newScene);
    EXPECT_EQ(view->getParent(), newScene.get());
    EXPECT_EQ(view->fields()["title"], "x");
    EXPECT_NE(newScene.get(), scene.get());
}

}  // namespace
