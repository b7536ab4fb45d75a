/*
 * Runs actions on nodes under a simulated clock and checks where they leave the node. The fixture
 * ties the shared director to that clock and enters a scene. A test then stages a node, starts
 * actions on it, advances the clock and compares positions, callback logs and counts of running
 * actions. Director and scheduler are shared singletons, so the fixture resets the director before
 * and after each test. The second argument of advance, where given, sets the frame length, which
 * matters wherever frames are counted.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/actions/Actions.h"
#include "platform/scene/Director.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/Sprite.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// Members are initialized before the constructor body, so the scene exists when runWithScene needs
// it. The body also spends one frame of 1/60 s, so scheduler time is not zero when a test begins;
// tests that need times measure from their own start.
struct ActionTest : testsupport::ClientTest {
    ActionTest() {
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        clock.advance(1.0 / 60);
    }
    // The director outlives the fixture. Resetting it here, before the base destructor runs,
    // detaches it while the base's members still exist.
    ~ActionTest() override { director.reset(); }

    // The scene keeps the node alive too, so a test may drop the returned pointer and the node's
    // actions go on.
    NodePtr staged() {
        auto node = Node::create();
        scene->addChild(node);
        return node;
    }

    Director& director = Director::shared();
    ScenePtr scene = Scene::create();
};

TEST_F(ActionTest, MoveToEndsOnTimeUnderTheTimeScale) {
    auto node = staged();
    node->runAction(MoveTo::create(1.0, {100, 0}));
    clock.advance(0.5);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-6);
    Scheduler::shared().setTimeScale(2.0);
    clock.advance(0.25);  // 0.5 s of scheduler time
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionsGoOnAfterASchedulerReset) {
    // The soft restart resets the scheduler while nodes keep running their actions.
    auto node = staged();
    node->runAction(MoveBy::create(1.0, {100, 0}));
    clock.advance(0.5);
    // The move is half done here. Its second half must still arrive: 50 before the reset plus 50
    // after it gives 100.
    Scheduler::shared().reset();
    clock.advance(0.5);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
}

TEST_F(ActionTest, ActionsAndTimersWaitWhileTheNodeIsPausedOrOffStage) {
    auto node = staged();
    int ticks = 0;
    // Interval 0 means once per frame. With frames of 0.25 s the first advance gives one tick and
    // x = 60 * 0.25 = 15; the four paused frames add nothing to either.
    node->schedule([&](double) { ++ticks; }, 0);
    node->runAction(MoveBy::create(1.0, {60, 0}));
    clock.advance(0.25, 0.25);
    node->pause();
    clock.advance(1.0, 0.25);
    EXPECT_NEAR(node->getPositionX(), 15, 1e-6);
    EXPECT_EQ(ticks, 1);
    node->resume();
    clock.advance(0.25, 0.25);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-6);
    EXPECT_EQ(ticks, 2);

    // A node that is not in the running scene does not run its actions.
    auto loose = Node::create();
    // The action is accepted but its time does not start until the node joins the scene. Of the
    // two half seconds only the second counts, which gives 5 and not 10.
    loose->runAction(MoveBy::create(1.0, {10, 0}));
    clock.advance(0.5);
    EXPECT_EQ(loose->getPositionX(), 0);
    scene->addChild(loose);
    clock.advance(0.5);
    EXPECT_NEAR(loose->getPositionX(), 5, 1e-6);
}

TEST_F(ActionTest, TagsStopAndCount) {
    auto node = staged();
    auto a = node->runAction(DelayTime::create(5));
    a->setTag(1);
    auto b = node->runAction(RotateBy::create(5, 90));
    b->setTag(2);
    node->runAction(FadeOut::create(5));
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(node->getActionByTag(2), b);
    node->stopActionByTag(2);
    EXPECT_EQ(node->getActionByTag(2), nullptr);
    node->stopAction(a);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_THROW(node->runAction(nullptr), SceneError);
    auto running = node->runAction(DelayTime::create(1));
    EXPECT_THROW(staged()->runAction(running), SceneError);  // one node at a time: clone it
    EXPECT_NO_THROW(staged()->runAction(running->clone()));
}

TEST_F(ActionTest, SequenceRunsStepsInOrderAndInstantsWhenReached) {
    auto node = staged();
    std::vector<std::string> log;
    // An instant step runs in the same frame in which the step before it ends, so one advance of
    // 0.5 s covers the move, its log entry and Hide. The cast truncates, so "moved 10" also shows
    // that the move had set its full end value before the next step ran.
    node->runAction(Sequence::create({
        CallFunc::create([&] { log.push_back("start"); }),
        MoveBy::create(0.5, {10, 0}),
        CallFunc::create([&] { log.push_back("moved " + std::to_string(static_cast<int>(node->getPositionX()))); }),
        Hide::create(),
        DelayTime::create(0.5),
        Show::create(),
        CallFunc::create([&] { log.push_back("end"); }),
    }));
    clock.advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "moved 10"}));
    EXPECT_FALSE(node->isVisible());
    clock.advance(0.5);
    EXPECT_EQ(log.back(), "end");
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTest, RepeatForeverKeepsItsPaceAcrossRuns) {
    // The node timer of the gestures: wait 0.15 s, call, again.
    auto node = staged();
    std::vector<double> at;
    const double start = Scheduler::shared().elapsed();
    node->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(0.15), CallFunc::create([&] { at.push_back(Scheduler::shared().elapsed() - start); })})));
    // Fifty frames of 0.01 s. The waits end on frame boundaries at 0.15, 0.30 and 0.45, and a
    // fourth would need 0.60. A wait that restarted late would push the later times out of
    // tolerance.
    clock.advance(0.5, 0.01);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 0.15, 1e-6);
    EXPECT_NEAR(at[1], 0.30, 1e-6);
    EXPECT_NEAR(at[2], 0.45, 1e-6);
}

TEST_F(ActionTest, RepeatSpawnAndRepeatedInstants) {
    auto node = staged();
    int calls = 0;
    node->runAction(Repeat::create(Sequence::create({DelayTime::create(0.1), CallFunc::create([&] { ++calls; })}), 3));
    node->runAction(Spawn::create({MoveBy::create(0.2, {20, 0}), ScaleTo::create(0.4, 2)}));
    // Two of the three 0.1 s rounds are over. In the Spawn the move has ended, while the scale
    // from 1 to 2 is halfway through its 0.4 s, at 1.5; the Spawn lasts as long as its longest
    // part.
    clock.advance(0.2);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(node->getPositionX(), 20, 1e-6);
    EXPECT_NEAR(node->getScale(), 1.5, 1e-6);
    clock.advance(0.3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->getScale(), 2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ACallbackThatRemovesItsOwnNodeFreesItSafely) {
    NodeHandle handle;
    int after = 0;
    {
        auto node = staged();
        handle = node->handle();
        // The lambda takes a raw pointer because an owning one would make the node's own action
        // keep the node alive, and the handle would never turn null. The enclosing block drops the
        // local pointer for the same reason.
        node->runAction(
            Sequence::create({DelayTime::create(0.1), CallFunc::create([raw = node.get()] { raw->removeFromParent(); }),
                              CallFunc::create([&] { ++after; })}));
        node->runAction(RepeatForever::create(RotateBy::create(0.1, 10)));
    }
    clock.advance(0.2);
    EXPECT_TRUE(isNull(handle));
    EXPECT_EQ(after, 0);  // the rest of the sequence stopped with the node's cleanup
    EXPECT_EQ(director.actionManager().getNumberOfRunningActions(), 0u);

    auto other = staged();
    handle = other->handle();
    other->runAction(Sequence::create({DelayTime::create(0.1), RemoveSelf::create()}));
    other.reset();
    clock.advance(0.2);
    EXPECT_TRUE(isNull(handle));
}

TEST_F(ActionTest, TargetsStepInTheOrderOfTheirFirstActionWhileNodesComeAndGo) {
    std::vector<std::string> log;
    auto note = [&](std::string name) { return CallFunc::create([&log, name] { log.push_back(name); }); };
    auto a = staged();
    auto b = staged();
    auto c = staged();
    for (const NodePtr& node : {a, b, c}) node->runAction(MoveBy::create(1, {1, 0}));
    b->stopAllActions();
    auto d = staged();
    d->runAction(note("d"));  // may take the place b left: it still steps after c
    // Never staged, so its action does not step, yet it is registered. Freeing the node inside a's
    // callback must take that action out while the manager is stepping through its targets.
    NodePtr victim = Node::create();
    victim->runAction(MoveBy::create(1, {1, 0}));
    NodePtr fresh;
    a->runAction(Sequence::create({note("a"), CallFunc::create([&] {
                                       victim.reset();  // freed in the middle of the frame
                                       fresh = staged();
                                       fresh->runAction(note("fresh"));
                                   })}));
    c->runAction(note("c"));
    clock.advance(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "d"}));  // what started in the frame waits
    clock.advance(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "d", "fresh"}));
    // Only the one-second moves of a and c are left; the victim's move went with its node.
    EXPECT_EQ(director.actionManager().getNumberOfRunningActions(), 2u);
    EXPECT_EQ(fresh->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(c->getPositionX(), 2.0 / 60, 1e-5);  // stepped in both frames
}

TEST_F(ActionTest, AThrowingCallbackIsReportedAndTheFrameGoesOn) {
    auto node = staged();
    node->runAction(CallFunc::create([] { throw std::runtime_error("bad callback"); }));
    node->runAction(MoveBy::create(0.1, {5, 0}));
    clock.advance(0.1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "bad callback");
    EXPECT_EQ(errors[0].where, "action");
    EXPECT_NEAR(node->getPositionX(), 5, 1e-6);
}

TEST_F(ActionTest, FadeTintBlinkAndRotateTo) {
    auto node = staged();
    node->setOpacity(0);
    node->runAction(FadeIn::create(0.5));
    node->runAction(TintTo::create(0.5, 0, 100, 200));
    node->setRotation(350);
    node->runAction(RotateTo::create(0.5, 10));  // the short way: +20 degrees
    node->runAction(Blink::create(0.5, 2));
    clock.advance(0.25);
    EXPECT_NEAR(node->getOpacity(), 128, 1);
    // The angle is not folded back into one turn: 350 passes 360 halfway and ends at 370, not 10.
    EXPECT_NEAR(node->getRotation(), 360, 1e-6);
    clock.advance(0.25);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), (Color3B{0, 100, 200}));
    EXPECT_NEAR(node->getRotation(), 370, 1e-6);
    EXPECT_TRUE(node->isVisible());  // Blink gives the visibility back
}

TEST_F(ActionTest, AnimateShowsFramesAndRestoresTheOriginal) {
    auto texture = std::make_shared<Texture>("sheet", "", 40, 10);
    std::vector<SpriteFramePtr> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(SpriteFrame::create(texture, Rect(i * 10, 0, 10, 10)));
    auto animation = Animation::create(frames, 0.1);
    animation->setRestoreOriginalFrame(true);
    auto sprite = Sprite::createWithTexture(std::make_shared<Texture>("idle", "", 8, 8));
    scene->addChild(sprite);
    auto animate = Animate::create(animation);
    sprite->runAction(animate);
    // At 0.1 s a frame, 0.25 s falls in the third one, index 2. The next advance reaches 0.45 s,
    // past the 0.4 s total, so the original texture and its size are back.
    clock.advance(0.25);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[2]));
    clock.advance(0.2);
    EXPECT_EQ(sprite->getTexture()->key(), "idle");
    EXPECT_EQ(sprite->getContentSize(), Size(8, 8));

    // On a node that is not a sprite it logs and does nothing.
    staged()->runAction(Animate::create(animation));
    EXPECT_TRUE(console.contains("Animate: the target is a Node"));
    EXPECT_THROW(Animate::create(nullptr), SceneError);
}

TEST_F(ActionTest, ProgressToMovesThePercentage) {
    auto timer = ProgressTimer::create(Sprite::createWithTexture(std::make_shared<Texture>("bar", "", 100, 10)));
    timer->setType(ProgressTimer::Type::Bar);
    // Midpoint x = 0 with change along x only makes the bar grow from its left edge at full
    // height: 70 percent of a 100 by 10 texture is the rect (0, 0, 70, 10).
    timer->setMidpoint({0, 0.5});
    timer->setBarChangeRate({1, 0});
    scene->addChild(timer);
    timer->setPercentage(20);
    timer->runAction(ProgressTo::create(0.5, 70));
    clock.advance(0.25);
    EXPECT_NEAR(timer->getPercentage(), 45, 1e-6);
    clock.advance(0.25);
    EXPECT_EQ(timer->getPercentage(), 70);
    EXPECT_EQ(timer->barRect(), Rect(0, 0, 70, 10));
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100);
}

}  // namespace
