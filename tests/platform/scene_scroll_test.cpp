/*
 * Drives a ScrollView in a running scene through its setters, the virtual clock and injected
 * touches, and checks the container offset that results. The fixture shows a window of 200 by 100
 * at (100, 100) onto content 500 high, so the vertical offset rests between -400 and 0. Direct
 * offsets and drags are checked right after the call, while animation and spring-back need the
 * clock to be advanced first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/Director.h"
#include "platform/scene/ScrollView.h"
#include "platform/touch/TouchInjector.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct ScrollViewTest : testsupport::ClientTest {
    ScrollViewTest() {
        // The director is one shared object, so it is reset here and again in the destructor to
        // keep this scene from reaching the next test.
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        clock.advance(1.0 / 60);
        view = ScrollView::create({200, 100});
        view->setContentSize({200, 500});
        view->setPosition(100, 100);
        scene->addChild(view);
    }
    ~ScrollViewTest() override { director.reset(); }

    Director& director = Director::shared();
    ScenePtr scene = Scene::create();
    ScrollViewPtr view;
};

TEST_F(ScrollViewTest, OffsetsLimitsAndTheSynchronousHandler) {
    EXPECT_EQ(view->getViewSize(), Size(200, 100));
    EXPECT_EQ(view->getContentSize(), Size(200, 500));  // the container's
    EXPECT_EQ(view->getBoundingBox(), Rect(100, 100, 200, 100));
    // View size minus content size: 200 - 200 = 0 across and 100 - 500 = -400 down.
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -400));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));

    std::vector<Vec2> seen;
    view->setScrollHandler([&](ScrollView& v) { seen.push_back(v.getContentOffset()); });
    view->setContentOffset({0, -400});
    ASSERT_EQ(seen.size(), 1u);  // inside the call
    EXPECT_EQ(seen[0], Vec2(0, -400));

    view->setContentOffset({0, 50});  // bounceable: past the end is allowed
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 50));
    // With bouncing off, offsets are clamped instead of refused: 50 becomes 0 and -900 becomes
    // -400.
    view->setBounceable(false);
    view->setContentOffset({0, 50});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    view->setContentOffset({0, -900});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -400));

    auto child = Node::create();
    view->addChild(child, 0, "row");
    EXPECT_EQ(child->getParent(), view->getContainer().get());  // children go into the container
    EXPECT_STREQ(view->kindName(), "ScrollView");
}

TEST_F(ScrollViewTest, AnimatedOffsetReportsEachFrameAndEndsOnTheTarget) {
    int reports = 0;
    view->setScrollHandler([&](ScrollView&) { ++reports; });
    view->setContentOffset({0, -300}, true);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(reports, 0);
    // Three steps of a sixth of the duration reach the halfway point, so the offset is half of
    // -300.
    clock.advance(ScrollView::kAnimationDuration / 2, ScrollView::kAnimationDuration / 6);
    EXPECT_GE(reports, 3);
    EXPECT_NEAR(view->getContentOffset().y, -150, 1e-6);
    clock.advance(ScrollView::kAnimationDuration, ScrollView::kAnimationDuration / 6);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -300));
    // The count is taken after the end, so a finished animation that still called the handler
    // would show up as a difference.
    const int settled = reports;
    clock.advance(0.5);
    EXPECT_EQ(reports, settled);
}

TEST_F(ScrollViewTest, DraggingInsideTheViewScrollsAndSpringsBack) {
    view->setDirection(ScrollView::Direction::Vertical);
    view->setContentOffset({0, -400});
    TouchInjector touch;
    touch.drag({150, 150}, {170, 250}, 4);  // up by 100 and sideways: only y counts
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -300));

    // The finger moves 350 from an offset of -300, which gives 50: the overshoot is not damped
    // while dragging. The half second that follows brings it back to 0.
    touch.drag({150, 150}, {150, 500}, 2);  // past the top end: springs back to the limit
    EXPECT_NEAR(view->getContentOffset().y, 50, 1e-9);
    clock.advance(0.5);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));

    // The view covers x from 100 to 300 and y from 100 to 200, so a touch at x 50 misses it
    // throughout.
    touch.drag({50, 50}, {50, 300}, 2);  // outside the view: nothing
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));

    view->setTouchEnabled(false);
    touch.drag({150, 150}, {150, 50}, 2);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    view->setTouchEnabled(true);
    touch.drag({150, 150}, {150, 50}, 2);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -100));
}

}  // namespace
