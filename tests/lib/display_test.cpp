/*
 * Checks the display helpers for window size, anchors, colours, node placement, text fitting and
 * scene switching, then the device helpers for platform, font and alerts. The DisplayTest cases
 * share one director tied to a virtual clock, where a scene change takes effect on the next frame.
 * Window facts and device facts are both taken at load(), so a test changes the director or the
 * platform kind first and loads afterwards. The anchor and colour tests need neither a clock nor a
 * scene. DeviceTest restores the process-wide platform kind, bridge and alert when a case ends.
 */
#include "lib/Display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Device.h"
#include "lib/NodeExt.h"
#include "platform/NativeAlert.h"
#include "platform/PlatformKind.h"
#include "platform/RecordingNativeBridge.h"
#include "platform/actions/DelayTime.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "support/ClientTest.h"

namespace {

using platform::Director;
using platform::Node;
using platform::Vec2;
namespace display = qz::display;

// A running scene on the virtual clock.
class DisplayTest : public testsupport::ClientTest {
protected:
    DisplayTest() {
        // Clears the scene and window settings of earlier tests before the director is tied to
        // this test's clock.
        Director::shared().reset();
        Director::shared().attachTo(clock);
    }
    ~DisplayTest() override { Director::shared().reset(); }

    // Returns after one frame, when the scene is already running, so nodes added to it then enter
    // at once.
    platform::ScenePtr runScene() {
        auto scene = platform::Scene::create();
        display::replaceScene(scene);
        frame();
        return scene;
    }
    void frame() { clock.advance(1.0 / 60); }
};

TEST_F(DisplayTest, WindowFactsFollowTheDesignResolution) {
    struct Case {
        const char* name;
        platform::Size frame;
        bool tablet;
        double width;
    };
    // The phone widths keep the frame's ratio at height 640: 1920 * 640 / 1080 equals 640 * 16 /
    // 9, about 1137.8. The tablet row expects 1024, although the ratio alone would give 2048 * 640
    // / 1536, about 853.3.
    const std::vector<Case> cases = {
        {"wide phone", {1136, 640}, false, 1136},
        {"16:9 exact", {1920, 1080}, false, 640.0 * 16 / 9},
        {"iPad", {2048, 1536}, true, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Director::shared().setFrameSize(c.frame);
        Director::shared().setTablet(c.tablet);
        // Loaded after the frame size and the tablet flag are set, because load() takes its values
        // from them.
        display::load();
        EXPECT_DOUBLE_EQ(display::height(), 640);
        EXPECT_DOUBLE_EQ(display::width(), c.width);
        EXPECT_DOUBLE_EQ(display::cx(), c.width / 2);
        EXPECT_DOUBLE_EQ(display::cy(), 320);
        EXPECT_EQ(display::size(), platform::Size(c.width, 640));
    }
    // A copy taken at load: a later change of the window does not reach it.
    Director::shared().setTablet(false);
    // Still the width of the last row, 1024, since nothing has called load() again.
    EXPECT_DOUBLE_EQ(display::width(), 1024);
}

TEST(DisplayAnchors, EveryNameByItsTextGivesItsTypeAndPoint) {
    struct Case {
        const char* name;
        int type;
        Vec2 point;
    };
    // Both word orders of a name lead to one type: LEFT_TOP and TOP_LEFT are 2, at the point (0,
    // 1).
    const std::vector<Case> cases = {
        {"CENTER", 1, {0.5, 0.5}},      {"LEFT_TOP", 2, {0, 1}},        {"TOP_LEFT", 2, {0, 1}},
        {"CENTER_TOP", 3, {0.5, 1}},    {"TOP_CENTER", 3, {0.5, 1}},    {"RIGHT_TOP", 4, {1, 1}},
        {"TOP_RIGHT", 4, {1, 1}},       {"CENTER_LEFT", 5, {0, 0.5}},   {"LEFT_CENTER", 5, {0, 0.5}},
        {"CENTER_RIGHT", 6, {1, 0.5}},  {"RIGHT_CENTER", 6, {1, 0.5}},  {"BOTTOM_LEFT", 7, {0, 0}},
        {"LEFT_BOTTOM", 7, {0, 0}},     {"BOTTOM_RIGHT", 8, {1, 0}},    {"RIGHT_BOTTOM", 8, {1, 0}},
        {"BOTTOM_CENTER", 9, {0.5, 0}}, {"CENTER_BOTTOM", 9, {0.5, 0}},
    };
    // The table must be as long as the list of names, so a name added there without a row here
    // fails the test.
    ASSERT_EQ(cases.size(), display::ANCHOR_NAMES.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(display::isAnchorName(c.name));
        const int type = display::anchorType(c.name);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(display::anchorPoint(type), c.point);
        // Types count from 1 and the array from 0, so type 9 is found at index 8.
        EXPECT_EQ(display::ANCHOR_POINTS[static_cast<std::size_t>(type - 1)], c.point);
    }
    // The compiled constants agree with the texts.
    EXPECT_EQ(display::TOP_LEFT, display::anchorType("LEFT_TOP"));
    EXPECT_EQ(display::CENTER_BOTTOM, display::BOTTOM_CENTER);
}

TEST(DisplayAnchors, UnknownNamesAndTypesAreErrors) {
    // Names are matched with their case, so the lower-case spelling of a valid name is unknown.
    EXPECT_FALSE(display::isAnchorName("center"));
    EXPECT_THROW(display::anchorType("center"), qz::Error);
    EXPECT_THROW(display::anchorType(""), qz::Error);
    // Valid types run from 1 to 9; 0 and 10 are the values just outside that range.
    for (int bad : {0, 10, -1}) EXPECT_THROW(display::anchorPoint(bad), qz::Error) << bad;
}

TEST(DisplayColours, NamedColours) {
    EXPECT_EQ(display::COLOR_WHITE, (platform::Color3B{255, 255, 255}));
    EXPECT_EQ(display::COLOR_BLACK, (platform::Color3B{0, 0, 0}));
    EXPECT_EQ(display::COLOR_RED, (platform::Color3B{255, 0, 0}));
    // This yellow has 234 for green, not the 255 of pure yellow.
    EXPECT_EQ(display::COLOR_YELLOW, (platform::Color3B{255, 234, 0}));
    EXPECT_EQ(display::COLOR_DARKBROWN, (platform::Color3B{66, 51, 43}));
    EXPECT_EQ(display::COLOR_LIGHTBROWN, (platform::Color3B{126, 82, 58}));
    EXPECT_EQ(display::COLOR_GRAY, (platform::Color3B{130, 130, 130}));
}

TEST_F(DisplayTest, CopyNodeInfoCopiesPlacementAndTheSecondFormKeepsScales) {
    auto source = Node::create();
    // The values differ from those of a new node, so a property that is not copied shows up below.
    source->setLocalZOrder(7);
    source->setScale(2, 3);
    source->setPosition(10, 20);
    source->setAnchorPoint({0.25, 0.75});
    source->ignoreAnchorPointForPosition(true);
    source->setRotation(45);  // not copied

    auto full = Node::create();
    display::copyNodeInfo(*full, *source);
    EXPECT_EQ(full->getLocalZOrder(), 7);
    EXPECT_EQ(full->getScaleX(), 2);
    EXPECT_EQ(full->getScaleY(), 3);
    EXPECT_EQ(full->getPosition(), Vec2(10, 20));
    EXPECT_EQ(full->getAnchorPoint(), Vec2(0.25, 0.75));
    EXPECT_TRUE(full->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(full->getRotation(), 0);

    auto second = Node::create();
    // The second form must leave this scale of 5 alone, although the source has 2 and 3.
    second->setScale(5);
    display::copyNodeInfo2(*second, *source);
    EXPECT_EQ(second->getLocalZOrder(), 7);
    EXPECT_EQ(second->getScaleX(), 5);
    EXPECT_EQ(second->getScaleY(), 5);
    EXPECT_EQ(second->getPosition(), Vec2(10, 20));
    EXPECT_EQ(second->getAnchorPoint(), Vec2(0.25, 0.75));
    EXPECT_TRUE(second->isIgnoreAnchorPointForPosition());
}

TEST_F(DisplayTest, ChangeParentNodeKeepsTheWorldPositionAndStopsActions) {
    auto scene = runScene();
    auto a = Node::create();
    // The parents differ in position and in scale, so copying the local position unchanged would
    // move the node on screen.
    a->setPosition(100, 50);
    a->setScale(2);
    auto b = Node::create();
    b->setPosition(-30, 200);
    b->setScale(0.5, 4);
    scene->addChild(a);
    scene->addChild(b);
    auto node = Node::create();
    node->setLocalZOrder(3);
    node->setPosition(10, 15);
    a->addChild(node);
    // A running action gives the move something to stop; the last check expects none left.
    node->runAction(platform::DelayTime::create(5));
    // In the world the node is at (100 + 10 * 2, 50 + 15 * 2), which is (120, 80). Taken before
    // the move, while a's transform still applies.
    const Vec2 world = a->convertToWorldSpace(node->getPosition());

    display::changeParentNode(node, b);
    EXPECT_EQ(node->getParent(), b.get());
    EXPECT_EQ(a->getChildrenCount(), 0u);
    EXPECT_EQ(node->getLocalZOrder(), 3);
    // Under b the same place is ((120 + 30) / 0.5, (80 - 200) / 4), which is (300, -30) in local
    // coordinates.
    const Vec2 after = b->convertToWorldSpace(node->getPosition());
    // Going through the inverse transform may round, so the comparison allows a tiny difference.
    EXPECT_NEAR(after.x, world.x, 1e-9);
    EXPECT_NEAR(after.y, world.y, 1e-9);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(DisplayTest, ChangeParentNodeRefusesAnOrphanAndACycle) {
    auto orphan = Node::create();
    auto target = Node::create();
    // A node without a parent has no place to be moved from.
    EXPECT_THROW(display::changeParentNode(orphan, target), qz::Error);
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    auto grandchild = Node::create();
    child->addChild(grandchild);
    // Moving a node below its own descendant would close a loop in the tree.
    EXPECT_THROW(display::changeParentNode(child, grandchild), qz::Error);
    // The refusal comes before the node is detached, so a caller that catches the error still has
    // its old tree.
    EXPECT_EQ(child->getParent(), parent.get());  // nothing moved
}

TEST_F(DisplayTest, AutoLineBreakGivesTheLinesTheTextNeeds) {
    auto label = platform::Label::createWithSystemFont("", "SimHei", 20);
    // Widths and heights are measured from the font, so the expected line counts do not depend on
    // fixed pixel sizes.
    const double charWidth = platform::Label::measureWidth("a", 20);
    const double lineHeight = label->getLineHeight();
    struct Case {
        const char* name;
        std::string text;
        double width;
        double height;
    };
    // Ten characters at four to a line need 2.5 lines, rounded up to 3. Three characters in a
    // width of ten need one line, and an empty text needs none.
    const std::vector<Case> cases = {
        {"2.5 widths take 3 lines", std::string(10, 'a'), 4 * charWidth, 3 * lineHeight},
        {"a text that fits keeps one line", "aaa", 10 * charWidth, lineHeight},
        {"empty text has no height", "", 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The one label is used for all the rows, so each call must also replace the size left by
        // the row before.
        display::setStringWithAutoLineBreak(*label, c.text, c.width);
        EXPECT_EQ(label->getString(), c.text);
        EXPECT_DOUBLE_EQ(label->getDimensions().width, c.width);
        EXPECT_DOUBLE_EQ(label->getDimensions().height, c.height);
    }
    // A width of 0 could hold no character, so it is an error and not a line count.
    EXPECT_THROW(display::setStringWithAutoLineBreak(*label, "x", 0), qz::Error);
}

TEST_F(DisplayTest, WidthLimitScalesOnlyAWiderText) {
    auto label = platform::Label::createWithSystemFont("", "SimHei", 20);
    const double w = platform::Label::measureWidth("abcd", 20);
    // An earlier scale must not add up with the new one: a text that fits is set to 1, not left at
    // 3.
    label->setScale(3);
    display::setStringWithWidthLimit(*label, "abcd", w);  // exactly as wide
    EXPECT_EQ(label->getScaleX(), 1);
    // The limit is half the text's width, so the scale is (w / 2) / w = 0.5, on both axes to keep
    // the letters' shape.
    display::setStringWithWidthLimit(*label, "abcd", w / 2);
    EXPECT_DOUBLE_EQ(label->getScaleX(), 0.5);
    EXPECT_DOUBLE_EQ(label->getScaleY(), 0.5);
}

TEST_F(DisplayTest, ListenOnceNodeEventRunsOnceOnTheNamedEventOnly) {
    auto scene = runScene();
    auto node = Node::create();
    int entered = 0;
    display::listenOnceNodeEvent(*node, "enter", [&] { ++entered; });
    scene->addChild(node);
    EXPECT_EQ(entered, 1);
    // The handler is taken off once it has run, so entering again below leaves the count at 1.
    EXPECT_FALSE(node->hasNodeEventHandler());
    node->removeFromParentAndCleanup(false);
    scene->addChild(node);
    EXPECT_EQ(entered, 1);

    // An exit that comes first does nothing.
    int exited = 0;
    // Despite its name, this counter goes up on "enter". Leaving the scene must neither count nor
    // use up the handler, which then runs at the next enter.
    display::listenOnceNodeEvent(*node, "enter", [&] { ++exited; });
    node->removeFromParentAndCleanup(false);
    EXPECT_EQ(exited, 0);
    EXPECT_TRUE(node->hasNodeEventHandler());
    scene->addChild(node);
    EXPECT_EQ(exited, 1);

    // An event name that is not known throws at once; otherwise the listener would wait for
    // something that never comes.
    EXPECT_THROW(display::listenOnceNodeEvent(*node, "entered", [] {}), qz::Error);
}

TEST_F(DisplayTest, PauseNodeReachesEveryDescendant) {
    auto scene = runScene();
    auto root = Node::create();
    auto child = Node::create();
    auto grandchild = Node::create();
    root->addChild(child);
    child->addChild(grandchild);
    scene->addChild(root);
    display::pauseNode(*root);
    // The tree is three levels deep, so stopping at the direct children would fail on the
    // grandchild.
    for (auto* n : {root.get(), child.get(), grandchild.get()}) EXPECT_TRUE(n->isPaused());
    display::resumeNode(*root);
    for (auto* n : {root.get(), child.get(), grandchild.get()}) EXPECT_FALSE(n->isPaused());
}

TEST_F(DisplayTest, ReplaceSceneStartsTheDirectorAndNewSceneRunsItsHooks) {
    // The fixture has just reset the director, so replaceScene below also covers the start with no
    // scene running.
    EXPECT_EQ(display::getRunningScene(), nullptr);
    auto scene = display::newScene();
    EXPECT_EQ(qz::NodeExt::family(*scene), qz::NodeFamily::Scene);
    // The scene belongs to the Scene family without being marked as wrapped; the two are separate
    // facts.
    EXPECT_FALSE(qz::NodeExt::isWrapped(*scene));
    // The director outlives the test body: the hooks keep their log alive.
    auto log = std::make_shared<std::vector<std::string>>();
    // Set before the scene is run, so the first enter is already logged. The lambda holds its own
    // share of the log.
    qz::NodeExt(scene).setHook(platform::NodeEvent::Enter, [log] { log->push_back("enter"); });
    qz::NodeExt(scene).setHook(platform::NodeEvent::Exit, [log] { log->push_back("exit"); });
    const auto& hooks = *log;
    display::replaceScene(scene);
    frame();
    EXPECT_EQ(display::getRunningScene(), scene.get());
    EXPECT_EQ(hooks, (std::vector<std::string>{"enter"}));

    auto pushed = display::newScene();
    // The pushed scene covers the first one, which gets an exit but stays on the stack.
    display::pushScene(pushed);
    frame();
    EXPECT_EQ(display::getRunningScene(), pushed.get());
    EXPECT_EQ(hooks, (std::vector<std::string>{"enter", "exit"}));
    // Popping uncovers the first scene at the next frame, and its enter hook runs a second time,
    // so it is not a one-time hook.
    display::popScene();
    frame();
    EXPECT_EQ(display::getRunningScene(), scene.get());
    EXPECT_EQ(hooks, (std::vector<std::string>{"enter", "exit", "enter"}));
}

// --- device -----------------------------------------------------------------------------------------

class DeviceTest : public testsupport::ClientTest {
protected:
    // The shared bridge and alert point to locals of the test body, which are gone by now, so the
    // pointers are cleared. The device is loaded last, from the restored platform kind.
    ~DeviceTest() override {
        platform::resetPlatformKind();
        platform::NativeBridge::setShared(nullptr);
        platform::NativeAlert::setShared(nullptr);
        qz::device::load();
    }
};

TEST_F(DeviceTest, PlatformAndFontFollowThePlatformKind) {
    struct Case {
        platform::PlatformKind kind;
        const char* platform;
        const char* font;
    };
    // iPhone and iPad share one platform name and font. Linux has no name of its own and gets
    // "unknown" with the font used for Windows.
    const std::vector<Case> cases = {
        {platform::PlatformKind::Mac, "mac", "Helvetica-Bold"},
        {platform::PlatformKind::Windows, "windows", "SimHei"},
        {platform::PlatformKind::IPhone, "ios", "STHeitiSC-Medium"},
        {platform::PlatformKind::IPad, "ios", "STHeitiSC-Medium"},
        {platform::PlatformKind::Android, "android", "sans"},
        {platform::PlatformKind::Linux, "unknown", "SimHei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        platform::setPlatformKind(c.kind);
        // Platform and font are worked out here, so setting the kind alone would leave the
        // previous row's values.
        qz::device::load();
        EXPECT_EQ(qz::device::platform(), c.platform);
        EXPECT_EQ(qz::device::font_name(), c.font);
    }
    // Asked by name without a load: a platform outside the table gets SimHei too.
    EXPECT_EQ(qz::device::fontNameFor("wp8"), "SimHei");
}

TEST_F(DeviceTest, ShowAlertTakesOneTitleOrAListInTextForm) {
    // Linux keeps the alert on the NativeAlert path; on Android it would go over the native bridge
    // instead.
    platform::setPlatformKind(platform::PlatformKind::Linux);
    qz::device::load();
    platform::NativeAlert alert;
    platform::NativeAlert::setShared(&alert);
    alert.setAnswer(1);
    std::vector<qz::Json> answers;
    qz::device::showAlert("t", "m", "OK");
    // The buttons are given as numbers and shown as the texts "1" and "2".
    qz::device::showAlert("t", "m", qz::Json::array({1, 2}), [&](const qz::Json& a) { answers.push_back(a); });
    // An empty list still shows one button.
    qz::device::showAlert("t", "m", qz::Json::array());
    ASSERT_EQ(alert.shown().size(), 3u);
    EXPECT_EQ(alert.shown()[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(alert.shown()[1].buttons, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(alert.shown()[2].buttons, (std::vector<std::string>{""}));
    // The answer is delivered on the clock. Three alerts were shown but one had a listener, so a
    // single answer arrives.
    clock.advance(0.1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["buttonIndex"], 1);
}

TEST_F(DeviceTest, AndroidAlertIsOneNativeCallWhoseAnswerIsDecoded) {
    platform::setPlatformKind(platform::PlatformKind::Android);
    qz::device::load();
    platform::RecordingNativeBridge bridge;
    // The result is prepared for this class and method before the call is made, so the call counts
    // as successful.
    bridge.answer(qz::device::kAndroidAlertClass, qz::device::kAndroidAlertMethod, platform::NativeResult{true, {}});
    platform::NativeBridge::setShared(&bridge);
    std::vector<qz::Json> answers;
    qz::device::showAlert("title", "text", qz::Json::array({"Yes", 2}),
                          [&](const qz::Json& a) { answers.push_back(a); });
    // The whole alert goes over in one call, with the title, the text and the buttons as its
    // arguments.
    ASSERT_EQ(bridge.calls().size(), 1u);
    const auto& call = bridge.calls()[0];
    EXPECT_EQ(std::get<std::string>(call.arguments.at(0)), "title");
    EXPECT_EQ(std::get<std::string>(call.arguments.at(1)), "text");
    // The buttons travel as one text joined by commas, with the number 2 turned into text.
    EXPECT_EQ(std::get<std::string>(call.arguments.at(2)), "Yes,2");
    // The test plays the native side and answers by hand. The JSON text is decoded, and its quoted
    // "1" becomes the number 1, the same form as on the other platforms.
    call.callback()({qz::Json(R"({"buttonIndex":"1"})")});
    // Text that cannot be decoded still reaches the listener, unchanged, so the answer is not
    // lost.
    call.callback()({qz::Json("not json")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["buttonIndex"], 1);
    EXPECT_TRUE(answers[0]["buttonIndex"].is_number());
    EXPECT_EQ(answers[1], "not json");
}

}  // namespace
