/*
 * Drives the shared popups in a client logged in to a test game server and checks what the player
 * would see and what reaches the server. A test opens a popup directly or through a button on the
 * role panel, lets the clock run so that timers, animations and replies are handled, then reads
 * outlet labels, toasts, console output or the server's request log. Nothing moves on without the
 * clock, so waits stand between an action and its check. The tests also lean on process-wide
 * state, such as the model stores and sound switches, which the fixture resets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Entry.h"
#include "lib/ErrorReport.h"
#include "lib/Music.h"
#include "lib/StoreRegistry.h"
#include "models/EmbattleModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Label.h"
#include "platform/touch/TextInputInjector.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "scenes/Wiring.h"
#include "server/PopupFixtures.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/CcbMap.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"
#include "views/Tipsbox.h"
#include "views/common/Article.h"
#include "views/common/CardHead.h"
#include "views/common/TableListView.h"
#include "views/common/helper.h"
#include "views/shared/ArticleInfoView.h"
#include "views/shared/GetAwardBox.h"
#include "views/shared/GiftCodeView.h"
#include "views/shared/NoticeView.h"
#include "views/shared/RoleInfoView.h"
#include "views/shared/RoleUpgradeBox.h"
#include "views/shared/SourceView.h"

namespace {

using gameserver::PopupFixtures;
using qz::Json;
using testsupport::NodeSearch;

// The client as it wires itself, logged in to the test game server with its first role in the game,
// on a running scene.
class PopupServerTest : public testsupport::WiredGameTest {
protected:
    // The search paths let files be found by bare name under res/ and res/ccb/. The console is
    // cleared last, so that later console checks see only what the test itself caused, not the
    // output of entering the game.
    PopupServerTest() : WiredGameTest("qz_popups_") {
        platform::FileUtils::shared().setSearchPaths({"", "res/", "res/ccb/"});
        enterGameWithTables();
        console.clear();
    }
    // Stores and sound switches are static and outlive the fixture. Without this, the models of
    // one test, or the sound turned off by the sound button test, would carry over into the next.
    ~PopupServerTest() override {
        qz::StoreRegistry::destroyAll();
        qz::Music::enableMusic = true;
        qz::Music::enableEffect = true;
    }

    // Runs frames until the condition holds or the limit of 1200 is reached. The result must be
    // checked, since a wait that ran out returns like any other.
    bool until(const std::function<bool()>& done) { return testsupport::pumpUntil(clock, done, 1200); }
    // The team and the guard cards from the server, as the loading screen loads them; the leader.
    qz::GuardModels::Ptr loadTheTeam() {
        bool heard = false;
        // The listener is in place before either load starts, so a refresh cannot slip past
        // unheard.
        qz::GuardModels::store()->one("refresh", [&] { heard = true; });
        qz::EmbattleModels::load();
        qz::GuardModels::load();
        // Both conditions are needed: the refresh covers the guard cards, and a loading count of
        // zero shows that no counted request is still open. EXPECT is used because a fatal ASSERT
        // cannot return from a function with a result; callers therefore check the leader
        // themselves.
        EXPECT_TRUE(until([&] { return heard && qz::app().loading_count == 0; }));
        return qz::GuardModels::getLeader();
    }
    // An outlet without a label yields a marker such as "<no phy_txt>", so the comparison fails
    // with the outlet's name in the message instead of stopping on a null pointer.
    static std::string text(qz::CCBLayer& view, const char* outlet) {
        const auto label = view.getNode<platform::Label>(outlet);
        return label ? label->getString() : "<no " + std::string(outlet) + ">";
    }
    // Taps the middle of a node, then lets the frames run.
    void tap(const platform::NodePtr& node) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        // The middle is worked out in the node's own coordinates and then converted, because the
        // injector takes world positions. A node of 100 by 40 is tapped at its local point (50,
        // 20).
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.5, 0.02);
    }
    void press(qz::CCBLayer& view, const char* outlet) {
        clock.advance(1, 0.02);  // the popup has settled
        tap(view.getNode(outlet));
    }
    // Looks only at direct children of the running scene, in child order. A toast counts as long
    // as it is still attached, so tests that expect an empty list must first let older ones go.
    std::vector<std::string> toasts() const {
        std::vector<std::string> found;
        for (const auto& child : platform::Director::shared().getRunningScene()->getChildren())
            if (auto toast = std::dynamic_pointer_cast<qz::Tipsbox>(child))
                found.push_back(toast->getNode<platform::Label>("txt")->getString());
        return found;
    }
    // Counts from the whole request log, not since the last call, so a test that triggers the same
    // service twice has to expect 2.
    std::size_t sent(const std::string& service) const {
        std::size_t n = 0;
        for (const auto& request : game.requests()) n += request.service == service;
        return n;
    }
    template <class V>
    static std::shared_ptr<V> open() {
        return NodeSearch::inRunningScene<V>();
    }

    platform::TouchInjector finger;
};

// The recovery time is given in seconds: 125 is 2 minutes and 5 seconds, shown as 00:02:05. Power
// is at its maximum of 30, so its countdown reads zero.
TEST_F(PopupServerTest, RolePanelShowsTheRoleAndFollowsItEverySecond) {
    const auto role = qz::RoleModels::curRole();
    ASSERT_TRUE(role);
    role->set("physical", 40);
    role->set("max_physical", 100);
    role->set("physical_next_time", 125);
    role->set("power", 30);
    role->set("max_power", 30);
    role->set("coin", 500);
    // Saved before the panel is created, since the first checks follow without a single frame in
    // between.
    role->save();
    const auto account = qz::app().user();
    account->set("vipLv", 3);
    account->save();

    const auto panel = qz::RoleInfoView::createWithMask();
    ASSERT_TRUE(panel);
    EXPECT_EQ(text(*panel, "phy_txt"), "40/100");
    EXPECT_EQ(text(*panel, "endu_txt"), "30/30");
    EXPECT_EQ(text(*panel, "vip_txt"), "3");
    EXPECT_EQ(text(*panel, "phy_reco_txt"), "00:02:05");
    EXPECT_EQ(text(*panel, "endu_reco_txt"), "00:00:00");  // full
    EXPECT_EQ(text(*panel, "sliver_txt"), "500");

    // The panel is not told of this change. One second of frames has to pass before the new coins
    // are expected, and in that second the countdown drops from 125 to 124.
    const auto again = qz::RoleModels::curRole();
    again->set("coin", 750);
    again->save();
    clock.advance(1, 0.02);
    EXPECT_EQ(text(*panel, "sliver_txt"), "750");
    EXPECT_EQ(text(*panel, "phy_reco_txt"), "00:02:04");  // the role's own timer ticked once
}

TEST_F(PopupServerTest, RolePanelShowsTheLeadersHeadAndTheTeamsPowerWithoutTouchingTheCard) {
    const auto leader = loadTheTeam();
    ASSERT_TRUE(leader);
    // A copy of the card's data from before the panel opens. It supplies the expected head and
    // colour, and at the end shows that drawing them changed nothing in the stored card.
    const Json before = leader->attributes();

    const auto panel = qz::RoleInfoView::createWithMask();
    clock.advance(2, 0.02);  // two refreshes
    const auto head = panel->getNode<qz::CardHead>("head");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->record.value("icon_head", Json()), before.value("icon_head", Json()));
    EXPECT_FALSE(head->getNode("lv_txt")->isVisible());
    const auto name = panel->getNode<platform::Label>("head_name_txt");
    const auto colour = qz::helper::nameColor(before.value("quality", 0));
    EXPECT_EQ(name->getColor().r, colour.r);
    EXPECT_EQ(name->getColor().g, colour.g);
    // Fight power may have a fraction; the expected text floors it first and then prints it as a
    // whole number.
    EXPECT_EQ(text(*panel, "comat_txt"),
              std::to_string(static_cast<long long>(std::floor(qz::EmbattleModels::getFightPower()))));
    EXPECT_EQ(qz::GuardModels::getLeader()->attributes(), before);
    // That message is what an unwired screen hook prints, so its absence shows that the leader
    // came through the real wiring.
    EXPECT_FALSE(console.contains("is not available yet"));
}

TEST_F(PopupServerTest, LevelUpItemInfoAndSourcesOpenInTheWiredClient) {
    const auto leader = loadTheTeam();
    ASSERT_TRUE(leader);
    // Two levels, because the popup below goes from 9 to 11. The raised stats are expected to
    // match this result, floored.
    const auto raised = leader->getLevelUpInfoWithLevel(2);

    const auto levelUp = qz::RoleUpgradeBox::open({{"level", 9}, {"power", 20}}, 11);
    EXPECT_EQ(text(*levelUp, "energy_up_txt"), "24");
    EXPECT_EQ(text(*levelUp, "hp_txt"),
              std::to_string(static_cast<long long>(std::floor(leader->field("hp").get<double>()))));
    EXPECT_EQ(text(*levelUp, "hp_up_txt"),
              std::to_string(static_cast<long long>(std::floor(raised->field("hp").get<double>()))));
    EXPECT_EQ(text(*levelUp, "unlock_fn_txt"), "开启天命");
    // Each popup is closed and given a second to go before the next opens, so the three do not
    // stack up.
    levelUp->close();
    clock.advance(1, 0.02);

    const auto row = qz::TableMetaHelper::getRow("nature", Json(110011));
    ASSERT_TRUE(row);
    const auto info = qz::ArticleInfoView::createWithMask(*row);
    EXPECT_EQ(text(*info, "name_txt"), "强攻旗");
    info->close();
    clock.advance(1, 0.02);

    // The dungeon is not loaded here: the sources show, every one locked.
    const auto sources = qz::SourceView::show(*row);
    ASSERT_TRUE(sources);
    EXPECT_EQ(text(*sources, "pos_1"), "黄巾之乱-颍川之战(未开启)");
    EXPECT_FALSE(sources->getNode("box_4")->isVisible());
    EXPECT_TRUE(console.contains("chapter 1 is not in the dungeon: counted as locked"));
}

// Checks the title and the stored setting separately: the title could change without anything
// being kept. The starting title depends on sound being on, which the fixture's destructor
// restores after each test.
TEST_F(PopupServerTest, SoundButtonSwitchesOffAndKeepsTheSetting) {
    const auto panel = qz::RoleInfoView::createWithMask();
    const auto button = panel->getNode<platform::ControlButton>("audio_btn");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getTitleForState(platform::ControlState::Normal), "声音开");
    press(*panel, "audio_btn");
    EXPECT_EQ(button->getTitleForState(platform::ControlState::Normal), "声音关");
    EXPECT_EQ(platform::UserDefault::shared().getStringForKey("Music"), "0,0");
}

TEST_F(PopupServerTest, GiftCodeIsTrimmedRedeemedAndShowsItsRewards) {
    const auto panel = qz::RoleInfoView::createWithMask();
    press(*panel, "cdkey_btn");
    const auto gift = open<qz::GiftCodeView>();
    ASSERT_TRUE(gift);
    ASSERT_TRUE(gift->editBox());

    // Blanks only: a toast, nothing on the wire.
    tap(gift->editBox());
    platform::TextInputInjector keyboard;
    ASSERT_TRUE(keyboard.insertText("   "));
    press(*gift, "confirm_btn");
    EXPECT_EQ(toasts(), std::vector<std::string>{"礼品码不能为空。"});
    EXPECT_EQ(sent("VIP.useGiftCode"), 0u);

    // Replaces the blanks typed before. The server must receive exactly "AB12", without the two
    // leading blanks and the trailing one.
    gift->editBox()->setText("  AB12 ");
    press(*gift, "confirm_btn");
    ASSERT_TRUE(until([&] { return open<qz::GetAwardBox>() != nullptr; }));
    EXPECT_EQ(game.requests().back().record, (Json{{"giftCode", "AB12"}}));
    // Time for the gift popup to leave the scene; the reward box is already up at this point.
    clock.advance(1, 0.02);
    EXPECT_EQ(open<qz::GiftCodeView>(), nullptr);
    const auto rewards = open<qz::GetAwardBox>();
    ASSERT_TRUE(rewards->list());
    EXPECT_EQ(rewards->list()->numberOfCellsInTableView(), 1u);  // two items, four to a row
    std::vector<std::shared_ptr<qz::Article>> icons;
    collect(*rewards, icons);
    ASSERT_EQ(icons.size(), 2u);
    for (const auto& icon : icons) {
        // The icon's parent is its table cell, so this checks the cell's size and not that of the
        // icon.
        const auto cell = icon->getParent()->getContentSize();
        EXPECT_EQ(cell.width, 100);
        EXPECT_EQ(cell.height, 120);
    }
}

// A refusal must not cost the player the typed code: the same popup object stays open with its
// text, and no reward box appears.
TEST_F(PopupServerTest, UsedGiftCodeLeavesThePopupOpenWithTheText) {
    const auto gift = qz::GiftCodeView::createWithMask();
    gift->editBox()->setText("USED");
    press(*gift, "confirm_btn");
    ASSERT_TRUE(until([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"礼品码已被使用"});
    EXPECT_EQ(open<qz::GiftCodeView>(), gift);
    EXPECT_EQ(gift->editBox()->getText(), "USED");
    EXPECT_EQ(open<qz::GetAwardBox>(), nullptr);
}

TEST_F(PopupServerTest, AnnouncementButtonSaysWhenThereIsNone) {
    // Set before the button is pressed, because the reply has to be chosen by the time the request
    // arrives.
    PopupFixtures::notice(game, PopupFixtures::Notice::NoContent);
    const auto panel = qz::RoleInfoView::createWithMask();
    press(*panel, "announcement_btn");
    ASSERT_TRUE(until([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"目前没有公告."});

    // Unasked (the main scene's call), no content shows nothing.
    clock.advance(2, 0.02);
    qz::NoticeView::show(false);
    // The count is 2 because the button's request is included. Waiting for the loading count as
    // well matters: before the reply is handled, an empty toast list would prove nothing.
    ASSERT_TRUE(until([&] { return sent("ROLE.getAdminMessage") == 2 && qz::app().loading_count == 0; }));
    clock.advance(0.1, 0.02);
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(open<qz::NoticeView>(), nullptr);
}

TEST_F(PopupServerTest, RefusedAnnouncementShowsNothingButTheCode) {
    PopupFixtures::notice(game, PopupFixtures::Notice::Refused);
    qz::NoticeView::show(true);
    ASSERT_TRUE(until([&] { return !toasts().empty(); }));
    // Comparing the whole list also rules out a second toast from the notice itself.
    EXPECT_EQ(toasts(), std::vector<std::string>{"服务器繁忙，请稍后再试"});  // the session's display of the code
    EXPECT_EQ(open<qz::NoticeView>(), nullptr);
}

TEST_F(PopupServerTest, AnnouncementOpensOverEverythingAndIgnoresMaskTaps) {
    const auto panel = qz::RoleInfoView::createWithMask();
    press(*panel, "announcement_btn");
    ASSERT_TRUE(until([&] { return open<qz::NoticeView>() != nullptr; }));
    const auto notice = open<qz::NoticeView>();
    ASSERT_TRUE(notice->getParent());
    // The z-order is read from the parent, the node that holds the popup, and not from the popup.
    EXPECT_EQ(notice->getParent()->getLocalZOrder(), qz::ZOrderConfig::NoticeDialog);
    const auto scroll = notice->getNode<platform::ScrollView>("scrollview");
    ASSERT_TRUE(scroll && scroll->getContainer());
    EXPECT_FALSE(scroll->getContainer()->getChildren().empty());

    // The popup gets time to settle, so that the tap is not ignored merely for coming too early.
    clock.advance(1.5, 0.02);
    finger.tap({5, 5});  // the mask, outside the popup
    clock.advance(0.5, 0.02);
    EXPECT_EQ(open<qz::NoticeView>(), notice);
    press(*notice, "close_btn");
    clock.advance(0.5, 0.02);
    EXPECT_EQ(open<qz::NoticeView>(), nullptr);
}

}  // namespace
