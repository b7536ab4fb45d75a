/*
 * Tests the main city as a player meets it: taps on its buttons and buildings, dragging,
 * level-ups, countdowns, markers, bulletins, and the way the scene is left and entered again. The
 * fixture logs in, waits for the city and removes what covers it; a case then acts through
 * injected touches, app events, server pushes or direct replies. Results are read from the scene's
 * outlets, the console text and the server's request record, and all time comes from the fixture's
 * clock. Requests are answered over later frames, so cases poll for them, and they run extra
 * frames before claiming that nothing more was sent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controllers/MainController.h"
#include "lib/App.h"
#include "lib/Config.h"
#include "lib/Display.h"
#include "lib/Entry.h"
#include "lib/Session.h"
#include "models/AstrologyModels.h"
#include "models/ChatModels.h"
#include "models/FairyModels.h"
#include "models/MailModels.h"
#include "models/PackageModels.h"
#include "models/RoleModels.h"
#include "models/ShopModels.h"
#include "models/UserModels.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"
#include "platform/RecordingNativeBridge.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "scenes/FunctionBtns.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "sdk/ClientInfo.h"
#include "sdk/Utils.h"
#include "sdk/UtilsAndroid.h"
#include "sdk/UtilsIOS.h"
#include "server/AdventureFixtures.h"
#include "server/CityFixtures.h"
#include "support/FramePump.h"
#include "support/WiredGameTest.h"
#include "views/CCBLayer.h"
#include "views/DialogView.h"
#include "views/FeatureBgView.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"
#include "views/ScreenOpeners.h"
#include "views/Tipsbox.h"
#include "views/ZOrderConfig.h"
#include "views/common/ColorUtil.h"
#include "views/common/TeamView.h"
#include "views/common/helper.h"
#include "views/event/EventView.h"
#include "views/shared/RoleInfoView.h"
#include "views/worldBoss/WorldBossTabView.h"

namespace {

using qz::Json;
using qz::MainScene;

// Returned in world coordinates for the touch injector. The point is worked out at the time of the
// call, so it is stale once the city has moved.
platform::Vec2 centreOf(const platform::Node& node) {
    const auto size = node.getContentSize();
    return node.convertToWorldSpace({size.width / 2, size.height / 2});
}

// The product's start-up over the test game server, logged in with "u-42" (level 12) and standing
// in the main city.
class MainSceneTest : public testsupport::WiredGameTest {
protected:
    MainSceneTest() : WiredGameTest("qz_city_") {}

    // Done here and not in the constructor because the ASSERT macros have to return from the
    // function. When a step fails, the test body does not run.
    void SetUp() override {
        ASSERT_TRUE(logInAs("u-42"));
        ASSERT_TRUE(testsupport::pumpUntil(
            clock, [] { return running<MainScene>() != nullptr; }, 1200));
        // The cloud leaves after 1 s and the notice board opens at 0.4 s: both swallow taps.
        clock.advance(1.5);
        closeOverlays();
    }

    // Looked up anew on each call, because MainScene::show() puts another hub in place and a
    // pointer kept from before would still mean the old one.
    static std::shared_ptr<MainScene> hub() { return running<MainScene>(); }
    platform::NodePtr outlet(const std::string& name) { return hub()->ccb()->getNode(name); }
    // A missing or differently typed outlet gives a text naming it, so a comparison fails with a
    // readable message and does not crash.
    std::string text(const std::string& name) {
        const auto label = hub()->ccb()->getNode<platform::Label>(name);
        return label ? label->getString() : "(no " + name + ")";
    }
    // An outlet that is missing counts as not shown. A false therefore does not prove that the
    // node exists.
    bool shownOutlet(const std::string& name) {
        const auto node = outlet(name);
        return node && node->isVisible();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Counts over the whole record since the log-in, which already holds requests from loading.
    // Cases therefore save the number first and compare against it.
    std::size_t count(const std::string& service) const {
        std::size_t n = 0;
        for (const auto& request : game.requests()) n += request.service == service;
        return n;
    }
    // Looks through everything logged since the console was last cleared, so cases clear it
    // between two taps that could log the same name.
    bool notAvailable(const std::string& name) const {
        return console.contains("[MAIN] " + name + " is not available yet");
    }
    // Everything but the city's own layout leaves the running scene.
    void closeOverlays() {
        auto* scene = platform::Director::shared().getRunningScene();
        // The children are gathered first, since removing them during the walk would change the
        // list being walked.
        std::vector<platform::NodePtr> drop;
        for (const auto& child : scene->getChildren())
            if (child != hub()->ccb()) drop.push_back(child);
        for (const auto& child : drop) scene->removeChild(child, true);
        frame();
        // The log goes too, so a line has to be checked before the overlays are closed.
        console.clear();
    }
    // The city moved so that the node stands at the middle of the window.
    void bringIntoView(const platform::Node& node) {
        auto* city = hub()->city();
        // A running snap or scroll would move the city again after it has been placed.
        city->stopAllActions();
        // The node's position is given inside the city, so it is converted to the window first.
        // With the middle at 480 and the node at 700, the city moves by -220; the height is left
        // alone.
        const double x = city->convertToWorldSpace(node.getPosition()).x;
        city->setPositionX(city->getPositionX() + qz::display::cx() - x);
        frame();
    }
    // The reference points into the running hub's own list, so it has to be fetched again after
    // another hub is shown. An unknown name throws, as there is nothing to return a reference to.
    const MainScene::Building& building(const std::string& system) {
        for (const auto& b : hub()->buildings())
            if (b.system == system) return b;
        throw qz::Error("no building " + system);
    }
    void setRole(const Json& fields) {
        const auto role = qz::RoleModels::curRole();
        // The fields are set first and saved once, so that a change of several values is stored
        // together.
        for (const auto& [key, value] : fields.items()) role->set(key, value);
        role->save();
    }

    platform::TouchInjector touch;
};

// Every button and building, tapped as the player would: the frame it sends, the screen it opens
// or the line it logs.
TEST_F(MainSceneTest, TheButtonWalk) {
    // Works through the screen in one sitting and closes or clears after each group, so that a
    // popup or log line left by one button cannot answer for the next.
    int recharges = 0;
    qz::ScreenHooks::shared().openVipRecharge = [&] { ++recharges; };

    // The world boss: the request, the screen, the countdown fed; an error opens nothing.
    const std::size_t before = count("WORLDBOSS.openActivityScene");
    touch.tap(centreOf(*outlet("world_btn")));
    // The screen opens only after the server's reply, so it is polled for.
    ASSERT_TRUE(until([&] { return !shown<qz::WorldBossTabView>().empty(); }));
    EXPECT_GT(count("WORLDBOSS.openActivityScene"), before);
    ASSERT_TRUE(until([&] { return hub()->worldBossCountDown() > 0; }));
    closeOverlays();
    gameserver::CityFixtures::refuse(game, "WORLDBOSS.openActivityScene");
    const std::size_t refused = count("WORLDBOSS.openActivityScene");
    touch.tap(centreOf(*outlet("world_btn")));
    ASSERT_TRUE(until([&] { return count("WORLDBOSS.openActivityScene") > refused; }));
    // The refused reply needs frames to come back; checking at once would pass even if the screen
    // were about to open.
    frames(10);
    EXPECT_TRUE(shown<qz::WorldBossTabView>().empty());
    closeOverlays();

    // The worship page and its request.
    const std::size_t asked = count("PROSTRATE.prostrateUI");
    touch.tap(centreOf(*outlet("event_btn")));
    // Unlike the world boss, the page stands right after the tap and its request follows, so only
    // the request is waited for.
    EXPECT_EQ(shown<qz::EventView>().size(), 1u);
    ASSERT_TRUE(until([&] { return count("PROSTRATE.prostrateUI") == asked + 1; }));
    closeOverlays();

    // The head opens the role panel over a mask.
    touch.tap(centreOf(*outlet("head_sp")));
    const auto panels = shown<qz::RoleInfoView>();
    ASSERT_EQ(panels.size(), 1u);
    // The panel itself sits inside the mask, so its parent carries the order within the scene.
    EXPECT_EQ(panels[0]->getParent()->getLocalZOrder(), qz::ZOrderConfig::Mask);
    closeOverlays();

    // Both buttons lead to the same hook, hence the count of two.
    for (const char* button : {"add_coin_btn", "vip_btn"}) touch.tap(centreOf(*outlet(button)));
    EXPECT_EQ(recharges, 2);

    struct Case {
        const char* button;
        const char* screen;
    };
    for (const Case& c : std::vector<Case>{{"luxury_gift_btn", "PackageTabView"},
                                           {"online_gift_btn", "OnlineAward"},
                                           {"firstpay_gift_btn", "FirstPayAward"},
                                           {"task_btn", "TaskView"}}) {
        const auto node = outlet(c.button);
        ASSERT_TRUE(node) << c.button;
        // The group around the button may be hidden for this role, so it is made visible to let
        // the tap through.
        node->getParent()->setVisible(true);
        touch.tap(centreOf(*node));
        EXPECT_TRUE(notAvailable(c.screen)) << c.button;
        console.clear();
    }
    const auto btns = hub()->btns();
    ASSERT_TRUE(btns);
    // The pairs come from the product's own table, so a button added there is walked here as well.
    for (const auto& [button, screen] : qz::FunctionBtns::buttons()) {
        touch.tap(centreOf(*btns->getNode(button)));
        EXPECT_TRUE(notAvailable(screen)) << button;
        console.clear();
    }

    // The menu folds with "menu_close" and menu_a, and opens again with "menu_open".
    touch.tap(centreOf(*btns->getNode("menu_btn")));
    // The first tap folds an open menu and the second restores it; flag, image and sound are
    // compared after both.
    EXPECT_FALSE(btns->expanded());
    EXPECT_FALSE(btns->getNode("btn_layer1")->isVisible());
    EXPECT_EQ(btns->menuImage(), qz::FunctionBtns::kClosedImage);
    EXPECT_EQ(audio.effects().back(), "res/music/menu_close.mp3");
    touch.tap(centreOf(*btns->getNode("menu_btn")));
    EXPECT_TRUE(btns->expanded());
    EXPECT_EQ(btns->menuImage(), qz::FunctionBtns::kOpenImage);
    EXPECT_EQ(audio.effects().back(), "res/music/menu_open.mp3");

    EXPECT_FALSE(shownOutlet("debug_btn"));
    EXPECT_FALSE(shownOutlet("ppUserCenter_btn"));

    // Each open building, brought into view, runs its entry; a locked one tells its level.
    const double level = 12;
    for (const auto& b : hub()->buildings()) {
        // A building without a system has no entry to run, and ShowHero is left out of the walk.
        if (b.system.empty() || b.system == "ShowHero") continue;
        bringIntoView(*b.node);
        touch.tap(centreOf(*b.node));
        // The role is level 12, so a building locked until 15 has to open a dialog with
        // "等级达到15级后开放", and one locked until 12 or less has to run its entry.
        if (b.locked > level) {
            const auto dialogs = shown<qz::DialogView>();
            ASSERT_EQ(dialogs.size(), 1u) << b.system;
            EXPECT_EQ(dialogs[0]->getNode<platform::Label>("txt")->getString(),
                      qz::format("等级达到%d级后开放", static_cast<int>(b.locked)))
                << b.system;
        } else {
            // Its screen opens, or its opener is still empty.
            const bool opened = platform::Director::shared().getRunningScene()->getChildrenCount() > 1;
            // After closeOverlays the city's layout is the scene's one child, so a second child
            // means that a screen has opened.
            EXPECT_TRUE(opened || console.text().find("is not available yet") != std::string::npos) << b.system;
        }
        // Brings the scene back to that single child and empties the log before the next building.
        closeOverlays();
    }
    // An unknown name is reported through the return value and the log; it does not throw.
    EXPECT_FALSE(hub()->runEntry("Foo"));
    EXPECT_TRUE(console.contains("entry function undefined:Foo"));
}

TEST_F(MainSceneTest, TheDebugAndUserCentreButtonsShowOnlyWhereTheyMay) {
    // Set before the new hub is shown, so that its debug button is laid out under the changed
    // config.
    qz::config().DEBUG = true;
    MainScene::show();
    clock.advance(1.5);
    closeOverlays();
    EXPECT_TRUE(shownOutlet("debug_btn"));
    touch.tap(centreOf(*outlet("debug_btn")));
    EXPECT_TRUE(notAvailable("DebugView"));
    // The config is shared, so the switch is put back.
    qz::config().DEBUG = false;
}

// The user centre needs both the bridge's yes and the "PP" channel; Android never asks the SDK.
TEST_F(MainSceneTest, TheUserCentreButtonNeedsTheBridgesUserCentreOnChannelPP) {
    // Installs its bridge while it lives and takes it out again on destruction. One is made in
    // each pass, so the shared pointer never outlasts the bridge and the platform kind does not
    // leak into the next pass or test.
    struct Phone {
        platform::RecordingNativeBridge bridge;
        Phone() { platform::NativeBridge::setShared(&bridge); }
        ~Phone() {
            platform::NativeBridge::setShared(nullptr);
            platform::resetPlatformKind();
            qz::Utils::reset();
        }
    };
    using Kind = platform::PlatformKind;
    struct Case {
        Kind kind;
        Json support;  // null: the native side has no such method
        const char* channel;
        bool shown;
    };
    // Only the first row meets all conditions at once. The others change the channel, the bridge's
    // answer or the platform, so that each condition is seen to hide the button by itself.
    for (const Case& c : std::vector<Case>{{Kind::IPhone, true, "PP", true},
                                           {Kind::IPhone, true, "UC", false},
                                           {Kind::IPhone, false, "PP", false},
                                           {Kind::IPhone, nullptr, "PP", false},
                                           {Kind::Android, true, "PP", false},
                                           {Kind::Linux, true, "PP", false}}) {
        const std::string label = qz::format("%d %s %s", static_cast<int>(c.kind), c.support.dump(), c.channel);
        Phone phone;
        platform::setPlatformKind(c.kind);
        // The reset follows the change of platform, so that the pass does not go on with a choice
        // made for the previous one.
        qz::Utils::reset();
        if (!c.support.is_null()) {
            phone.bridge.answer(qz::UtilsIOS::kClassName, "isSupportUserCenter",
                                platform::NativeResult{true, c.support});
            // The yes is registered for Android too, so in that row the hidden button cannot be
            // put down to a missing answer.
            phone.bridge.answer(qz::UtilsAndroid::kClassPath, "isSupportUserCenter",
                                platform::NativeResult{true, c.support});
        }
        phone.bridge.answer(qz::UtilsIOS::kClassName, "showUserCenter", platform::NativeResult{true, nullptr});
        // The channel has to be known before the hub is shown, as the button is checked on the new
        // scene.
        qz::ClientInfo::shared().copyFrom({{"channelName", c.channel}});
        MainScene::show();
        clock.advance(1.5);
        closeOverlays();
        EXPECT_EQ(shownOutlet("ppUserCenter_btn"), c.shown) << label;
        if (c.kind == Kind::Android) {
            // An empty call list is the stronger proof: the button could also be hidden after a
            // question whose answer was ignored.
            EXPECT_TRUE(phone.bridge.callsOf("isSupportUserCenter").empty()) << label;
        }
        if (c.shown) {
            touch.tap(centreOf(*outlet("ppUserCenter_btn")));
            EXPECT_EQ(phone.bridge.callsOf("showUserCenter").size(), 1u) << label;
        }
    }
}

// A tap on an open popup never reaches the city beneath it.
TEST_F(MainSceneTest, ATapOnAPopupNeverReachesTheCity) {
    const auto& mail = building("ShowMail");
    bringIntoView(*mail.node);
    // The point is taken once and tapped twice, first covered and then free. The second tap proves
    // that the first one would have hit the mail building without the popup.
    const auto point = centreOf(*mail.node);
    qz::RoleInfoView::createWithMask();
    frame();
    touch.tap(point);
    EXPECT_FALSE(notAvailable("MailView"));
    // This also clears the log, so the line found after the second tap is its own.
    closeOverlays();
    touch.tap(point);
    EXPECT_TRUE(notAvailable("MailView"));
}

TEST_F(MainSceneTest, TheDragMovesTheCityAndSnapsBackToTheSoftBounds) {
    auto* city = hub()->city();
    // A fixed width makes the bounds below independent of the city's art.
    city->setContentSize(2000, city->getContentSize().height);
    struct Case {
        double start, drag, during, after;
    };
    // During the drag the hard edge holds: -500 + 600 would be 100 but stops at 0. On release the
    // city returns to the range from -940 to -100, so -30 goes to -100 and -1000 to -940, while
    // -400 is inside and stays.
    for (const Case& c : std::vector<Case>{
             {-500, 470, -30, -100}, {-500, 600, 0, -100}, {-500, -500, -1000, -940}, {-500, 100, -400, -400}}) {
        // The snap of the previous row could still be running and would overwrite the new start.
        city->stopAllActions();
        city->setPositionX(c.start);
        const platform::Vec2 from{480, 600};
        touch.down(from);
        // The finger travels in two halves, so the result also shows that the moves add up to the
        // whole distance.
        touch.move({from.x + c.drag / 2, from.y});
        touch.move({from.x + c.drag, from.y});
        EXPECT_DOUBLE_EQ(city->getPositionX(), c.during) << c.start << " + " << c.drag;
        touch.up();
        // Just past the snap's length, so the position read is the final one.
        clock.advance(MainScene::kSnapTime + 0.05);
        EXPECT_NEAR(city->getPositionX(), c.after, 0.01) << c.start << " + " << c.drag;
    }
    // A city no wider than the window stays put.
    city->setContentSize(qz::display::width(), city->getContentSize().height);
    // With both widths equal there is nothing to scroll to, so a drag of 220 has to leave the
    // position at 0.
    city->setPositionX(0);
    touch.drag({480, 600}, {700, 600});
    EXPECT_DOUBLE_EQ(city->getPositionX(), 0);
}

TEST_F(MainSceneTest, ATapOpensWithinTenPixelsAndASecondFingerIsIgnored) {
    const auto& mail = building("ShowMail");
    const auto& shop = building("ShowShop");
    bringIntoView(*mail.node);
    const auto point = centreOf(*mail.node);
    struct Case {
        double moved;
        bool opens;
    };
    // The limit itself still counts: 10 pixels is a tap and 11 is a drag. The movement is
    // vertical, yet it is enough to rule out the tap.
    for (const Case& c : std::vector<Case>{{10, true}, {11, false}}) {
        const double x = hub()->city()->getPositionX();
        touch.down(point);
        touch.up({point.x, point.y + c.moved});
        EXPECT_EQ(notAvailable("MailView"), c.opens) << c.moved;
        // Puts the city back where it was, so that the same point still lies on the mail building
        // in the next pass.
        hub()->city()->setPositionX(x);
        console.clear();
    }
    // The first finger rests on the mail; a second taps the shop and is not taken.
    touch.down(point, 0);
    const auto shopPoint = centreOf(*shop.node);
    // The tap comes from finger 1 while finger 0 is still down, so the shop must not log anything.
    touch.tap(shopPoint, 1);
    EXPECT_FALSE(notAvailable("MallTapView"));
    // Lifting the first finger still opens the mail, so the ignored second touch has not cancelled
    // it.
    touch.up(point, 0);
    EXPECT_TRUE(notAvailable("MailView"));
}

TEST_F(MainSceneTest, ALevelUpQueuesTheOpenedBuildingsAndTheShowPlaysThemOneByOne) {
    // Level 18 opens the destiny (15) and the fairy (18); decoration stays grey, the arena locked.
    qz::app().trigger("role_level_up", {std::any(18.0)});
    // Fatal, since the next lines index into the queue. Its entries are positions in buildings(),
    // not copies of the buildings.
    ASSERT_EQ(hub()->openingQueue().size(), 2u);
    EXPECT_EQ(hub()->buildings()[hub()->openingQueue()[0]].system, "ShowDestiny");
    EXPECT_EQ(hub()->buildings()[hub()->openingQueue()[1]].system, "ShowFairy");
    EXPECT_FALSE(qz::ColorUtil::isGray(*building("ShowDestiny").node));
    EXPECT_TRUE(building("ShowArena").lock);
    EXPECT_TRUE(qz::ColorUtil::isGray(*building("ShowArena").node));
    for (const auto& b : hub()->buildings()) {
        // These are the buildings without an entry whose level was passed just now, above 12 and
        // up to 18. They stay grey because there is nothing to open.
        if (b.system.empty() && b.locked <= 18 && b.locked > 12) {
            EXPECT_TRUE(qz::ColorUtil::isGray(*b.node));
        }
    }

    qz::app().trigger("showUnlockedFunctions");
    auto* scene = platform::Director::shared().getRunningScene();
    const auto mask = scene->getChildByName("animMask");
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->getLocalZOrder(), qz::ZOrderConfig::Bulletin);
    touch.tap({480, 320});  // while the building still moves
    frame();
    // The early tap was not taken: both buildings are still queued.
    EXPECT_EQ(hub()->openingQueue().size(), 2u);
    // Lets the movement end, after which a tap is accepted. The 0.3 s that follow give the tapped
    // building time to leave the queue.
    clock.advance(0.2);
    touch.tap({480, 320});
    clock.advance(0.3);
    EXPECT_EQ(hub()->openingQueue().size(), 1u);
    // The holder is still there because the second building now has its turn.
    EXPECT_TRUE(scene->getChildByName("animHolder"));
    touch.tap({480, 320});
    clock.advance(0.3);
    EXPECT_TRUE(hub()->openingQueue().empty());
    // The mask goes with the last building, which frees the city for taps again.
    EXPECT_FALSE(scene->getChildByName("animMask"));

    // A level-up that opens nothing shows nothing.
    qz::app().trigger("role_level_up", {std::any(18.0)});
    qz::app().trigger("showUnlockedFunctions");
    // The same level a second time finds its buildings already opened, so the queue stays empty
    // and no mask is put up.
    EXPECT_FALSE(scene->getChildByName("animMask"));

    // The building answers the next tap with its entry.
    const auto& destiny = building("ShowDestiny");
    // The event only carried 18 as an argument and the role still has level 12, below destiny's
    // 15. Without this change the tap would meet the level limit.
    setRole({{"level", 18}});
    bringIntoView(*destiny.node);
    touch.tap(centreOf(*destiny.node));
    EXPECT_TRUE(notAvailable("DestinyView"));
}

TEST_F(MainSceneTest, APushedSceneExitsTheHubAndThePopEntersItAgain) {
    int enters = 0, exits = 0;
    // Bound after the first entry, so both counters start at zero and count only the push and the
    // pop.
    qz::app().bind("MainScene_enter", [&] { ++enters; });
    qz::app().bind("MainScene_exit", [&] { ++exits; });
    const auto city = hub();
    qz::display::pushScene(qz::display::newScene());
    frame();
    EXPECT_EQ(exits, 1);
    // The city pointer above still holds the hub, so the null shows a cleared weak pointer and not
    // a freed scene.
    EXPECT_EQ(qz::app().mainScene.lock(), nullptr);
    // Taken while the hub is covered, so that any increase comes from the return to it.
    const std::size_t physical = count("INSTANCE.getPhysical"), power = count("INSTANCE.getPower");
    bool spun = false;
    qz::display::popScene();
    ASSERT_TRUE(until([&] {
        // Sampled on every poll, so a blocking spinner that came and went before the replies would
        // be noticed too.
        spun = spun || (qz::Loading::getInstance() && qz::Loading::getInstance()->swallowTouches);
        return count("INSTANCE.getPhysical") > physical && count("INSTANCE.getPower") > power;
    }));
    EXPECT_FALSE(spun);
    EXPECT_EQ(enters, 1);
    // The same object is back: the pop returns to the hub and does not build another one.
    EXPECT_EQ(qz::app().mainScene.lock(), city);
}

TEST_F(MainSceneTest, TheFirstEntryStartsTheGuideOrTheNoticeOnceAfterFourTenths) {
    std::vector<Json> guides;
    qz::MainController::hooks().rookieStart = [&](const Json& id) { guides.push_back(id); };
    // Set before the hub is shown, because the first entry decides between guide and notice.
    setRole({{"rookieId", 7}});
    MainScene::show();
    // At 0.3 s nothing has started; the further 0.15 s make 0.45 and pass the delay of 0.4.
    clock.advance(0.3);
    EXPECT_TRUE(guides.empty());
    clock.advance(0.15);
    EXPECT_EQ(guides, std::vector<Json>{Json(7)});
    // A return from a pushed scene starts nothing again.
    qz::display::pushScene(qz::display::newScene());
    frame();
    qz::display::popScene();
    // More than twice the delay, so a second start would have shown up by now.
    clock.advance(1);
    EXPECT_EQ(guides.size(), 1u);

    // With no rookie step left, the same moment asks for the notice and the guide list does not
    // grow.
    setRole({{"rookieId", 0}});
    const std::size_t notices = count("ROLE.getAdminMessage");
    MainScene::show();
    clock.advance(0.45);
    ASSERT_TRUE(until([&] { return count("ROLE.getAdminMessage") == notices + 1; }));
    EXPECT_EQ(guides.size(), 1u);
}

TEST_F(MainSceneTest, TheStatusBarFollowsTheRoleWithinTwoSeconds) {
    // The running hub is not told about the change; it has to pick up the new values by itself.
    setRole({{"physical", 30}, {"max_physical", 60}, {"power", 5}, {"max_power", 20}, {"coin", 777}});
    clock.advance(2.1);
    // 30 of 60 fills half the bar and, below, 5 of 20 a quarter.
    EXPECT_DOUBLE_EQ(hub()->physicalBar()->getPercentage(), 50);
    EXPECT_EQ(text("physical_txt"), "30/60");
    EXPECT_DOUBLE_EQ(hub()->enduranceBar()->getPercentage(), 25);
    EXPECT_EQ(text("endurance_txt"), "5/20");
    EXPECT_EQ(text("silver_coin_txt"), "777");
    // A maximum of zero has no share to show, so the bar must read 0 and not the result of a
    // division by zero.
    setRole({{"max_physical", 0}});
    clock.advance(2.1);
    EXPECT_DOUBLE_EQ(hub()->physicalBar()->getPercentage(), 0);
    // The name takes the leader's quality colour.
    const auto leader = qz::ScreenHooks::shared().leaderCard();
    ASSERT_TRUE(leader);
    const auto quality = static_cast<int>((*leader)["quality"].get<double>());
    const auto name = hub()->ccb()->getNode<platform::Label>("username_txt");
    // The expected colour is obtained by running the same helper on a spare label, so the test
    // does not fix a colour value of its own.
    platform::Label expected;
    qz::helper::updateNameColor(expected, quality);
    EXPECT_EQ(name->getColor(), expected.getColor());
}

TEST_F(MainSceneTest, TheHubAnswersTheAppEventsOfOtherScreens) {
    // The second argument decides: with true a tip appears and no team view, with false the team
    // view opens for role 9.
    qz::app().trigger("viewTeam", {std::any(9), std::any(true)});
    frame();
    EXPECT_TRUE(shown<qz::TeamView>().empty());
    EXPECT_FALSE(shown<qz::Tipsbox>().empty());
    closeOverlays();
    qz::app().trigger("viewTeam", {std::any(9), std::any(false)});
    const auto teams = shown<qz::TeamView>();
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0]->fields()["roleId"], 9);

    Json passed;
    // Replaces the opener with one that keeps its parameters, so the exact object handed to the
    // screen can be compared.
    qz::ScreenOpeners::set("EquipAttribute", [&](const Json& params) { passed = params; });
    const Json record = {{"id", 5}, {"name", "剑"}};
    qz::app().trigger("showEquipInfo", {std::any(record)});
    EXPECT_EQ(passed, (Json{{"only_show", true}, {"record", record}}));
    // The four events open their screens without arguments, and the loop below looks for the
    // screens in the same order.
    for (const char* event : {"viewGuards", "viewEquips", "viewDestiny", "viewTreasures"}) qz::app().trigger(event);
    for (const char* screen : {"GuardsView", "EquipsView", "DestinyView", "TreasuresView"})
        EXPECT_TRUE(notAvailable(screen)) << screen;
}

TEST_F(MainSceneTest, TheBossCountdownCountsWallSecondsAndAsksAgainAtZero) {
    const auto city = hub();
    // Starts on a whole second, because the countdown goes by wall seconds; 5000 ms is then shown
    // as five.
    clock.setNowMs(100'000);
    // The first argument is the reply's error, with false for none. Calling the handler directly
    // gives exact times without a round trip to the server.
    city->onGetBossTime(Json(false), {{"status", 1}, {"remainTime", 5000}});
    EXPECT_EQ(text("world_boss_count_down"), "00:00:05");
    EXPECT_TRUE(shownOutlet("world_boss_count_down"));
    EXPECT_FALSE(shownOutlet("boss_prompt"));
    const std::size_t asked = count("WORLDBOSS.serachStatus");
    clock.advance(5.1);
    ASSERT_TRUE(until([&] { return count("WORLDBOSS.serachStatus") == asked + 1; }));
    // Thirty more frames show that zero asks once and does not repeat the request with each tick.
    frames(30);
    EXPECT_EQ(count("WORLDBOSS.serachStatus"), asked + 1);

    // Open with nothing left: the marker, and no more asking.
    city->onGetBossTime(Json(false), {{"status", 2}, {"remainTime", 0}});
    EXPECT_TRUE(shownOutlet("boss_prompt"));
    EXPECT_FALSE(shownOutlet("world_boss_count_down"));
    clock.advance(3);
    // A remaining time of 0 in an open state is final. If it were treated like a countdown that
    // has run out, the hub would ask again here.
    EXPECT_EQ(count("WORLDBOSS.serachStatus"), asked + 1);

    // A clock set back counts nothing; a reply short of a field changes nothing.
    city->onGetBossTime(Json(false), {{"status", 1}, {"remainTime", 9000}});
    // The clock falls from over 100 s to 50 s. The negative difference must not be added to the
    // remaining time, so the 9000 stay untouched.
    clock.setNowMs(50'000);
    clock.advance(0.3);
    EXPECT_DOUBLE_EQ(city->worldBossCountDown(), 9000);
    city->onGetBossTime(Json(false), {{"status", 2}});
    EXPECT_FALSE(shownOutlet("boss_prompt"));
    EXPECT_TRUE(console.contains("WORLDBOSS.serachStatus: the reply has no number in remainTime"));
    // This reply is complete but carries an error, so it is dropped and the marker stays hidden.
    city->onGetBossTime(Json(3), {{"status", 2}, {"remainTime", 0}});
    EXPECT_FALSE(shownOutlet("boss_prompt"));
}

// Both pushes are sent before a frame has run, so they meet while the question raised by the first
// is still open.
TEST_F(MainSceneTest, TwoStatusPushesInARowAskOnce) {
    const std::size_t asked = count("WORLDBOSS.serachStatus");
    game.push("WORLDBOSS.changeWorldBossStatus", gameserver::AdventureFixtures::bossStatusPush(0));
    game.push("WORLDBOSS.changeWorldBossStatus", gameserver::AdventureFixtures::bossStatusPush(0));
    ASSERT_TRUE(until([&] { return count("WORLDBOSS.serachStatus") > asked; }));
    // Gives a second request time to arrive before the count is compared.
    frames(30);
    EXPECT_EQ(count("WORLDBOSS.serachStatus"), asked + 1);
}

TEST_F(MainSceneTest, TheWorshipMarkerFollowsTheStateAndItsCountdown) {
    const auto city = hub();
    struct Case {
        Json reply;
        bool shown;
    };
    // The server's own time goes into each reply, so what counts is the distance between nextTime
    // and ctime: 60'000 is one minute ahead, whatever the test clock says.
    const double now = 1'700'000'000'000.0;
    // State 2 with nothing counted yet shows the marker at once. State 2 with a count of 1, or
    // state 1, keeps it hidden while the minute runs.
    for (const Case& c :
         std::vector<Case>{{{{"status", 2}, {"counts", 0}, {"nextTime", now + 60'000}, {"ctime", now}}, true},
                           {{{"status", 2}, {"counts", 1}, {"nextTime", now + 60'000}, {"ctime", now}}, false},
                           {{{"status", 1}, {"counts", 0}, {"nextTime", now + 60'000}, {"ctime", now}}, false}}) {
        city->onGetPrayState(Json(false), c.reply);
        EXPECT_EQ(shownOutlet("pray_prompt"), c.shown) << c.reply.dump();
    }
    // Due now: shown at the next tick.
    city->onGetPrayState(Json(false), {{"status", 1}, {"counts", 1}, {"nextTime", now}, {"ctime", now}});
    EXPECT_FALSE(shownOutlet("pray_prompt"));
    clock.advance(0.25);
    EXPECT_TRUE(shownOutlet("pray_prompt"));
    // -1 marks a countdown that has done its work.
    EXPECT_DOUBLE_EQ(city->prayCountDown(), -1);
    // 3 s ahead: shown 3 s later. The countdown counts whole wall seconds, so the test starts it
    // just past one: how far the clock stands within its second depends on the frames the log-in took.
    clock.setNowMs(std::ceil(clock.nowMs() / 1000) * 1000 + 50);
    city->onGetPrayState(Json(false), {{"status", 1}, {"counts", 1}, {"nextTime", now + 3000}, {"ctime", now}});
    // The start lies 50 ms past a full second. After 2.5 s the clock is at 2.55 and has crossed
    // two second marks, one too few; after 0.8 s more it is at 3.35 and has crossed the third.
    clock.advance(2.5);
    EXPECT_FALSE(shownOutlet("pray_prompt"));
    clock.advance(0.8);
    EXPECT_TRUE(shownOutlet("pray_prompt"));
}

TEST_F(MainSceneTest, TheOnlineAwardCountsDownAndGoesWithTheLastAward) {
    setRole({{"surplusTime", 125}});
    MainScene::show();
    clock.advance(1);
    EXPECT_TRUE(shownOutlet("online_gift"));
    // 125 s is 2:05 and some of it has gone by, so only hours and minutes are compared.
    EXPECT_EQ(text("count_down").substr(0, 6), "00:02:");
    EXPECT_FALSE(shownOutlet("online_prompt"));
    // With nothing left to wait for, the award is due and its marker replaces the countdown.
    setRole({{"surplusTime", 0}});
    clock.advance(1);
    EXPECT_TRUE(shownOutlet("online_prompt"));
    // The event hides the award as a whole, although the role's waiting time is still a valid 0.
    qz::PackageModels::store()->trigger("no_online_award");
    EXPECT_FALSE(shownOutlet("online_gift"));
    // No number at all: no award shown.
    setRole({{"surplusTime", nullptr}});
    MainScene::show();
    frame();
    EXPECT_FALSE(shownOutlet("online_gift"));
}

TEST_F(MainSceneTest, RedDotsAndMarkersFollowTheirEvents) {
    // The dot is a child named "notation" on the building's board. A missing board also reads as
    // no dot, so a false result relies on a true one seen before on the same board.
    const auto dotOn = [&](const std::string& board) {
        const auto node = hub()->city()->getChildByName(board);
        return node && node->getChildByName("notation") != nullptr;
    };
    auto& a = qz::app();
    a.trigger("destiny_prompt");
    EXPECT_TRUE(dotOn("ShowDestiny-board"));
    a.trigger("cancel_destiny_prompt");
    EXPECT_FALSE(dotOn("ShowDestiny-board"));

    // The shop's dot waits for its level (1 in the table, the role is 12).
    a.trigger("shop_attention");
    EXPECT_TRUE(dotOn("ShowShop-board"));
    a.trigger("onShopTimeChange");
    EXPECT_FALSE(dotOn("ShowShop-board"));
    // Below the shop's level of 1, the same event that has just set the dot must leave it off.
    setRole({{"level", 0}});
    a.trigger("shop_attention");
    EXPECT_FALSE(dotOn("ShowShop-board"));
    setRole({{"level", 12}});

    struct Astrology {
        Json n;
        bool on;
    };
    // A null row stores nothing and only fires the event, so the 3 from the row before still holds
    // and the dot stays; a stored 0 removes it.
    for (const Astrology& c : std::vector<Astrology>{{3, true}, {nullptr, true}, {0, false}}) {
        if (!c.n.is_null()) qz::AstrologyModels::setAstrologyNum(c.n);
        qz::AstrologyModels::store()->trigger("onAstrologyNumChange");
        EXPECT_EQ(dotOn("ShowAstrology-board"), c.on) << c.n.dump();
    }

    // The hooks read these flags by reference, so changing a flag is enough to change the answer
    // at the next event.
    bool mail = true, fairies = true;
    MainScene::hooks().mailHavePrompt = [&] { return mail; };
    MainScene::hooks().fairiesHavePrompt = [&] { return fairies; };
    // A new hub asks both hooks as it is set up; the later changes reach it through the stores'
    // events.
    MainScene::show();
    frame();
    EXPECT_TRUE(dotOn("ShowMail-board"));
    EXPECT_TRUE(dotOn("ShowFairy-board"));
    mail = false;
    qz::MailModels::store()->trigger("change");
    EXPECT_FALSE(dotOn("ShowMail-board"));
    fairies = false;
    qz::FairyModels::store()->trigger("refresh");
    EXPECT_FALSE(dotOn("ShowFairy-board"));

    // First pay: paid puts a dot on the button; got moves the award into its place, once.
    const auto pay = outlet("firstpay_gift_btn");
    ASSERT_TRUE(pay);
    qz::ShopModels::store()->trigger("firstPay");
    EXPECT_TRUE(pay->getChildByName("notation"));
    // Copied before the button leaves the layout, since the award has to end up in exactly this
    // place.
    const auto place = pay->getPosition();
    qz::ShopModels::store()->trigger("gotFirstPayGift");
    EXPECT_FALSE(outlet("firstpay_gift_btn"));
    EXPECT_EQ(outlet("online_gift")->getPosition(), place);
    // The event can come twice. The button is already gone then, and the award must not be moved
    // again.
    qz::ShopModels::store()->trigger("gotFirstPayGift");
    EXPECT_EQ(outlet("online_gift")->getPosition(), place);

    // The task marker: the push's status.
    for (const int status : {1, 0}) {
        game.push("TASK.callFromServer100", {{"status", status}});
        ASSERT_TRUE(until([&] { return shownOutlet("task_prompt") == (status == 1); })) << status;
    }
}

TEST_F(MainSceneTest, BulletinsQueueByTypeAndFollowTheRunningScene) {
    const auto city = hub();
    auto* scene = platform::Director::shared().getRunningScene();
    // Gives an empty text when the scene has no strip or the strip has no content, so the checks
    // only ask whether something is scrolling there.
    const auto content = [](platform::Node* on) -> std::string {
        const auto box = on->getChildByName("bulletinBox");
        const auto text = box ? box->getChildByName("content") : nullptr;
        return text ? text->getName() + ":" + std::to_string(box->getChildren().size()) : "";
    };
    std::vector<std::string> order;
    // With the strip idle, A starts at once and never waits in the queue; the two that follow do.
    city->showBulletin("A", 2);
    clock.advance(0.6);  // the background slid down and A scrolls
    ASSERT_FALSE(content(scene).empty());
    city->showBulletin("B", 3);
    city->showBulletin("C", 1);
    ASSERT_EQ(city->bulletinQueue().size(), 2u);
    // The smaller type goes first, so C with 1 passes B with 3 although it came later.
    EXPECT_EQ(city->bulletinQueue()[0].text, "C");
    EXPECT_EQ(city->bulletinQueue()[1].text, "B");
    // Long enough for A to finish, after which C is taken from the front and B remains.
    clock.advance(10.1);
    EXPECT_EQ(city->bulletinQueue().size(), 1u);  // C scrolls now

    // A battle pushed with B still queued: C is dropped on the way back, B scrolls on the battle.
    auto battle = qz::display::newScene();
    qz::display::pushScene(battle);
    frame();
    clock.advance(1.7);  // 1 s after the exit, then the strip's background slides down
    EXPECT_FALSE(content(battle.get()).empty());
    // B was the last one waiting and has moved to the strip on the battle scene.
    EXPECT_TRUE(city->bulletinQueue().empty());
    qz::display::popScene();
    frame();
    clock.advance(0.6);

    // A re-entry drop with nothing queued slides the background up at once.
    city->showBulletin("D", 1);
    clock.advance(0.6);
    qz::display::pushScene(qz::display::newScene());
    frame();
    qz::display::popScene();
    frame();
    // Looked up on the city's own scene, which is the one running again after the pop.
    const auto bg = scene->getChildByName("bulletinBox")->getChildByName("bg");
    clock.advance(0.6);
    EXPECT_FALSE(bg->isVisible());

    // The queue holds 50: the 51st is dropped.
    city->showBulletin("E", 1);
    clock.advance(0.6);
    // E is already scrolling and takes no place, so the first fifty fill the queue and the last is
    // refused with a log line.
    for (int i = 0; i < 51; ++i) city->showBulletin("F" + std::to_string(i), 1);
    EXPECT_EQ(city->bulletinQueue().size(), MainScene::kBulletinQueueMax);
    EXPECT_TRUE(console.contains("the bulletin queue is full"));

    // Through the chat store, broken markup as plain text.
    qz::ChatModels::store()->trigger("receivedBulletin",
                                     {std::any(std::string("<color value=1,2>x")), std::any(Json(1))});
    // The queue was full before, so the size says only that the broken markup neither broke out as
    // an error nor pushed the queue past its limit.
    EXPECT_EQ(city->bulletinQueue().size(), MainScene::kBulletinQueueMax);
}

// The resume a second after the exit holds the hub weakly: a hub freed within that second resumes
// nothing, although a bulletin was still queued.
TEST_F(MainSceneTest, AHubFreedBeforeTheBulletinResumesLeavesTheNextSceneAlone) {
    // The test itself must not keep the hub alive, so it holds a weak pointer and locks it just
    // for the length of a call.
    std::weak_ptr<MainScene> gone = hub();
    gone.lock()->showBulletin("A", 1);
    clock.advance(0.6);
    gone.lock()->showBulletin("B", 1);
    // Makes sure that something really is waiting, or the silence later would prove nothing.
    ASSERT_EQ(gone.lock()->bulletinQueue().size(), 1u);
    const auto next = qz::display::newScene();
    qz::display::replaceScene(next);
    frames(2);
    // The rest of the case makes sense only if the hub is truly gone before its resume is due.
    ASSERT_TRUE(gone.expired()) << "something still holds the hub";
    // The same wait after which a strip appears on a pushed scene when its hub is still alive.
    clock.advance(1.7);
    EXPECT_FALSE(next->getChildByName("bulletinBox"));
    EXPECT_TRUE(errors.empty());
}

// The hub lets go of its own push listeners only: another listener of the same push stays.
TEST_F(MainSceneTest, TheCleanupReleasesTheHubsPushListenersOnly) {
    // Counts the pushes seen by a listener that does not belong to the hub and therefore has to
    // survive the hub's cleanup.
    int others = 0;
    qz::Session::current()->listenServiceEvent("WORLDBOSS.changeWorldBossStatus",
                                               [&](qz::BaseClass&, const Json&) { ++others; });
    qz::display::replaceScene(qz::display::newScene());
    // Lets the scene change happen and the old hub clean up before the push is sent.
    frames(2);
    const std::size_t asked = count("WORLDBOSS.serachStatus");
    game.push("WORLDBOSS.changeWorldBossStatus", gameserver::AdventureFixtures::bossStatusPush(0));
    // The foreign listener doubles as the signal that the push has arrived; only from then on does
    // the missing request mean anything.
    ASSERT_TRUE(until([&] { return others == 1; }));
    frames(20);
    EXPECT_EQ(count("WORLDBOSS.serachStatus"), asked);
}

// The worship page against the test server: its state, a worship, a make-up.
TEST_F(MainSceneTest, TheWorshipPage) {
    struct Case {
        Json reply;
        std::string miss, money;
        bool worship, makeup;
    };
    const auto button = [](const qz::EventView& page, const char* name) {
        return page.getNode<platform::ControlButton>(name)->isEnabled();
    };
    const auto page = qz::EventView::createWithBg();
    // Each missed day costs 100, so 3 gives "300" and 1 gives "100". Worship needs state 2 with a
    // count of 0, while the make-up depends on the missed days alone and stays possible in state
    // 1.
    for (const Case& c : std::vector<Case>{{{{"omitNum", 3}, {"status", 2}, {"counts", 0}}, "3", "300", true, true},
                                           {{{"omitNum", 3}, {"status", 2}, {"counts", 1}}, "3", "300", false, true},
                                           {{{"omitNum", 0}, {"status", 2}, {"counts", 0}}, "0", "0", true, false},
                                           {{{"omitNum", 1}, {"status", 1}, {"counts", 0}}, "1", "100", false, true}}) {
        page->onPrayState(Json(false), c.reply);
        EXPECT_EQ(page->getNode<platform::Label>("miss_txt")->getString(), c.miss);
        EXPECT_EQ(page->getNode<platform::Label>("money_txt")->getString(), c.money);
        EXPECT_EQ(button(*page, "worship_btn"), c.worship) << c.reply.dump();
        EXPECT_EQ(button(*page, "makeup_btn"), c.makeup) << c.reply.dump();
    }
    EXPECT_TRUE(page->getChildByName("figure") || page->getNode("role")->getParent()->getChildByName("figure"));

    // The server's own state: two missed, not yet worshipped.
    ASSERT_TRUE(until([&] { return page->omitNum() == gameserver::CityFixtures::kMissed; }));
    // Turned on by hand, so that its disappearance below can be put down to the worship.
    qz::app().trigger("pray_prompt");
    EXPECT_TRUE(shownOutlet("pray_prompt"));
    page->worship();
    // The gain stays empty until the reply is in, so it serves as the sign that the worship has
    // been answered.
    ASSERT_TRUE(until([&] { return !page->lastGain().empty(); }));
    EXPECT_EQ(page->lastGain(), "1006:10");
    EXPECT_FALSE(button(*page, "worship_btn"));
    EXPECT_FALSE(shownOutlet("pray_prompt"));
    page->makeUp();
    // The earlier gain is still there at first, so the wait is for a different text. The two
    // missed days bring 20, against 10 for the single worship.
    ASSERT_TRUE(until([&] { return page->lastGain() != "1006:10"; }));
    EXPECT_EQ(page->lastGain(), "1006:20");
    EXPECT_FALSE(button(*page, "makeup_btn"));
    // A refused worship leaves the buttons as they were.
    page->onPrayState(Json(false), {{"omitNum", 3}, {"status", 2}, {"counts", 0}});
    const std::size_t sent = count("PROSTRATE.prostrate");
    // The server has already accepted today's worship and refuses another, although the page was
    // just told that one is possible.
    page->worship();
    ASSERT_TRUE(until([&] { return count("PROSTRATE.prostrate") == sent + 1; }));
    // The refusal needs time to arrive; only after that does the enabled button show that it was
    // left alone.
    frames(20);
    EXPECT_TRUE(button(*page, "worship_btn"));
}

}  // namespace
