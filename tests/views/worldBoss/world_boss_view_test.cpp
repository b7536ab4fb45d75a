/*
 * Runs the world boss page inside the wired client against the test server, from its opening reply
 * through pushes, cooldowns and automatic fighting to the award popup. A test sets a reply, opens
 * the page through the screen openers, then acts on it or pushes to it, and reads labels, page
 * state and the list of requests the server received. Replies and pushes are handled as the clock
 * moves, so tests wait for outstanding requests before checking. The request counts are running
 * totals over a test, which is why later checks expect earlier requests to be included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/MainController.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Session.h"
#include "lib/StoreRegistry.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/scene/Scene.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "server/AdventureFixtures.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/DialogView.h"
#include "views/ScreenOpeners.h"
#include "views/arena/ArenaView.h"
#include "views/worldBoss/BossAwardView.h"
#include "views/worldBoss/RankItem.h"
#include "views/worldBoss/RankView.h"
#include "views/worldBoss/WorldBossTabView.h"
#include "views/worldBoss/WorldBossView.h"

namespace {

using gameserver::AdventureFixtures;
using qz::Json;
using testsupport::NodeSearch;

// The client as it wires itself, in the game with its first role, the boss screen opened as the
// city opens it.
class WorldBossTest : public testsupport::WiredGameTest {
protected:
    // The search paths are set before the game is entered. The console is emptied last, so checks
    // on its text see what the test itself caused and not the start-up output.
    WorldBossTest() : WiredGameTest("qz_boss_") {
        platform::FileUtils::shared().setSearchPaths({"", "res/", "res/ccb/"});
        enterGameWithTables();
        console.clear();
    }
    // Runs before the base fixture is torn down, so the stores go while the rest of the client
    // still exists.
    ~WorldBossTest() override { qz::StoreRegistry::destroyAll(); }

    bool until(const std::function<bool()>& done) { return testsupport::pumpUntil(clock, done, 1200); }
    // Counts the requests to one service since the test began; the comparison adds 0 or 1 for each
    // request.
    std::size_t sent(const std::string& service) const {
        std::size_t n = 0;
        for (const auto& request : game.requests()) n += request.service == service;
        return n;
    }
    // Waits until no request is outstanding, then gives the page another 0.1 s to act on the last
    // reply.
    void settle() {
        EXPECT_TRUE(until([] { return qz::app().loading_count == 0; }));
        clock.advance(0.1, 0.02);
    }
    // The reply must be in place before the page opens, because opening sends the request. Returns
    // null if the screen did not appear, so callers assert the result before using it.
    std::shared_ptr<qz::WorldBossView> openBoss(const Json& reply = AdventureFixtures::bossOpen()) {
        game.replyWith("WORLDBOSS.openActivityScene", reply);
        EXPECT_TRUE(qz::ScreenOpeners::open("WorldBossTabView"));
        EXPECT_TRUE(until([] { return NodeSearch::inRunningScene<qz::WorldBossTabView>() != nullptr; }))
            << console.text();
        settle();
        const auto frame = NodeSearch::inRunningScene<qz::WorldBossTabView>();
        return frame ? frame->view : nullptr;
    }
    // A missing label gives a readable marker text instead of a null access, so the failed
    // comparison names the outlet.
    static std::string text(qz::CCBLayer& view, const char* outlet) {
        const auto label = view.getNode<platform::Label>(outlet);
        return label ? label->getString() : "<no " + std::string(outlet) + ">";
    }
    static bool shown(qz::CCBLayer& view, const char* outlet) { return view.getNode(outlet)->isVisible(); }
    // The texts of the floating numbers on the page.
    static std::vector<std::string> floating(qz::WorldBossView& view) {
        // Looks at direct children only and casts by name without a check, so a child called
        // "float_number" has to be a label.
        std::vector<std::string> found;
        for (const auto& child : view.getChildren())
            if (child->getName() == "float_number")
                found.push_back(std::static_pointer_cast<platform::Label>(child)->getString());
        return found;
    }
    // Moves the clock far enough for the push to be handled. A push that makes the page send a
    // request needs settle() as well.
    void push(const std::string& service, const Json& record) {
        game.push(service, record);
        clock.advance(0.1, 0.02);
    }
    void setVip(int level) {
        const auto account = qz::app().user();
        account->set("vipLv", level);
        account->save();
    }
};

TEST_F(WorldBossTest, TheOpeningReplyFillsThePage) {
    const auto view = openBoss();
    ASSERT_TRUE(view);
    EXPECT_EQ(sent("WORLDBOSS.openActivityScene"), 1u);
    EXPECT_EQ(text(*view, "rate"), "5000/10000");
    // The bar shows current against full hit points: 5000 of 10000 is 50.
    EXPECT_DOUBLE_EQ(view->bar->getPercentage(), 50);
    EXPECT_EQ(text(*view, "boss_info"), "B  lv.30");
    EXPECT_EQ(text(*view, "boss_name"), "B  lv.30");
    EXPECT_TRUE(view->opened);
    EXPECT_TRUE(shown(*view, "opened_sp"));
    EXPECT_FALSE(shown(*view, "closed_sp"));
    EXPECT_EQ(text(*view, "add_txt"), "20%");
    // The share is the player's damage over the full hit points: 1234 / 10000 is 12.34%.
    EXPECT_EQ(text(*view, "attack_info"), "1234(12.34%)");
    EXPECT_EQ(text(*view, "rank_txt"), "7");
    EXPECT_EQ(text(*view, "time"), "00:01:05");
    EXPECT_EQ(text(*view, "open_time"), "00:01:05");
    EXPECT_EQ(text(*view, "top3_txt"), "虚位以待");
    EXPECT_EQ(text(*view, "kill_txt"), "虚位以待");
    EXPECT_TRUE(view->boss);  // npc_team 3001's first npc has a skeleton
    EXPECT_TRUE(shown(*view, "attack_btn"));
    EXPECT_FALSE(shown(*view, "fight_cold"));
    // The ranking panel, shown by its tab; the crown for ranks 1-3, the number below.
    const auto frame = NodeSearch::inRunningScene<qz::WorldBossTabView>();
    // The panel already exists while hidden; changing the tab only shows it.
    EXPECT_FALSE(view->rankView->isVisible());
    frame->change("boss_rank");
    EXPECT_TRUE(view->rankView->isVisible());
    EXPECT_EQ(text(*view->rankView, "current_rank"), "7");
    EXPECT_EQ(text(*view->rankView, "current_name"), "赵子龙");
    std::vector<std::shared_ptr<qz::RankItem>> rows;
    collect(*view->rankView, rows);
    ASSERT_EQ(rows.size(), 4u);
    // Rank 3 still gets the crown and rank 4 the number, and a row shows exactly one of the two.
    for (const auto& row : rows) {
        const bool top = row->row["rank"].get<int>() <= 3;
        EXPECT_EQ(shown(*row, "crown"), top);
        EXPECT_EQ(shown(*row, "rank_txt"), !top);
    }

    // A closed event with last event's leaders; a boss without full hit points.
    view->loadInfo(AdventureFixtures::bossClosed());
    clock.advance(0.2, 0.02);
    EXPECT_FALSE(view->opened);
    EXPECT_TRUE(shown(*view, "closed_sp"));
    EXPECT_EQ(text(*view, "top3_txt"), "乙  丙  丁  ");
    EXPECT_EQ(text(*view, "kill_txt"), "乙");
    view->loadInfo(AdventureFixtures::bossNoMaxHp());
    // Without full hit points there is nothing to divide by, so the share and the bar read 0 while
    // the damage keeps its value.
    EXPECT_EQ(text(*view, "attack_info"), "1234(0.00%)");
    EXPECT_DOUBLE_EQ(view->bar->getPercentage(), 0);
    Json bare = AdventureFixtures::bossOpen();
    bare["bossNpcId"] = 999;  // no npc_team row: no figure
    // The figure of the earlier load has to disappear when the new id has no team row, so a reload
    // cannot leave the previous boss standing.
    view->loadInfo(bare);
    EXPECT_FALSE(view->boss);
}

TEST_F(WorldBossTest, ABossRecordWithoutItsFieldsShowsAClosedEmptyEvent) {
    const auto view = openBoss();
    ASSERT_TRUE(view);
    // The records are loaded one after another into the same page, so each must also clear what
    // the page showed before. A status of 1 or 3 without the other fields does not open the event.
    for (const Json& record : {Json::object(), Json{{"status", 1}}, Json{{"status", 3}, {"lasttime", 10}}}) {
        SCOPED_TRACE(record.dump());
        view->loadInfo(record);
        clock.advance(2, 0.1);
        EXPECT_FALSE(view->opened);
        EXPECT_TRUE(shown(*view, "closed_sp"));
        EXPECT_EQ(text(*view, "rate"), "0/0");
        EXPECT_DOUBLE_EQ(view->bar->getPercentage(), 0);
        EXPECT_EQ(text(*view, "attack_info"), "0(0.00%)");
        EXPECT_EQ(text(*view, "time"), "00:00:00");
        EXPECT_EQ(text(*view, "top3_txt"), "虚位以待");
        EXPECT_EQ(text(*view, "kill_txt"), "虚位以待");
        EXPECT_FALSE(view->boss);
    }
    EXPECT_EQ(sent("WORLDBOSS.revive"), 0u);  // a closed event's cooldown does not count down
    EXPECT_EQ(sent("WORLDBOSS.fightWorldBoss"), 0u);
}

TEST_F(WorldBossTest, TheCooldownCountsOnlyWhileOpenAndEndsInAFreeRevive) {
    Json cooling = AdventureFixtures::bossOpen();
    cooling["lasttime"] = 10;
    const auto view = openBoss(cooling);
    ASSERT_TRUE(view);
    // The countdown shows one second more than the record's value: 10 is shown as 11.
    EXPECT_EQ(text(*view, "fight_cold_countDown"), "00:00:11");
    EXPECT_FALSE(shown(*view, "attack_btn"));
    EXPECT_TRUE(shown(*view, "fight_cold"));
    EXPECT_TRUE(view->getNode<platform::ControlButton>("reborn_btn")->isEnabled());
    // Ten seconds bring the text from 11 to 1 without a request; the next 1.2 s pass zero and send
    // the revive.
    clock.advance(10, 0.1);
    EXPECT_EQ(sent("WORLDBOSS.revive"), 0u);
    EXPECT_EQ(text(*view, "fight_cold_countDown"), "00:00:01");
    clock.advance(1.2, 0.1);
    // Waits for the request and for its reply, since the attack button comes back with the reply.
    EXPECT_TRUE(until([&] { return sent("WORLDBOSS.revive") == 1 && qz::app().loading_count == 0; }));
    // Two more seconds show that an expired countdown does not send the revive again.
    clock.advance(2, 0.1);
    EXPECT_EQ(sent("WORLDBOSS.revive"), 1u);
    EXPECT_TRUE(shown(*view, "attack_btn"));
    // Outside a cooldown there is nothing to buy off, so the button is disabled.
    EXPECT_FALSE(view->getNode<platform::ControlButton>("reborn_btn")->isEnabled());

    Json closed = AdventureFixtures::bossClosed();
    closed["lasttime"] = 10;
    // The same 10 seconds in a closed event are shown as 11 but stand still, even over 15 s, and
    // the revive count stays at 1.
    view->loadInfo(closed);
    clock.advance(15, 0.1);
    EXPECT_EQ(text(*view, "fight_cold_countDown"), "00:00:11");
    EXPECT_EQ(sent("WORLDBOSS.revive"), 1u);
}

TEST_F(WorldBossTest, AutomaticFightingNeedsVipFiveAndAttacksWhenReady) {
    const auto view = openBoss();
    ASSERT_TRUE(view);
    // Level 4 is the highest that is turned away: a dialog opens and no request is sent. Level 5
    // is the first to pass.
    setVip(4);
    view->onAuto();
    clock.advance(0.5, 0.02);
    const auto dialog = NodeSearch::inRunningScene<qz::DialogView>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(text(*dialog, "txt"), qz::WorldBossView::kVipText);
    EXPECT_EQ(sent("WORLDBOSS.openAutoFight"), 0u);
    dialog->close();
    clock.advance(1, 0.02);

    setVip(5);
    // The level now suffices but the server refuses, so the page must keep automatic fighting off
    // and its start button visible.
    game.replyWith("WORLDBOSS.openAutoFight", {{"message", AdventureFixtures::kRefused}});
    view->onAuto();
    settle();
    EXPECT_EQ(view->currentAutomatic, 0);
    EXPECT_TRUE(shown(*view, "auto_fight_btn"));

    // An accepted reply switches the two buttons and starts an attack at once, without a touch.
    game.replyWith("WORLDBOSS.openAutoFight", {{"message", 1}, {"automatic", 1}});
    view->onAuto();
    settle();
    EXPECT_EQ(last("WORLDBOSS.openAutoFight").record, Json({{"open", 1}}));
    EXPECT_EQ(view->currentAutomatic, 1);
    EXPECT_FALSE(shown(*view, "auto_fight_btn"));
    EXPECT_TRUE(shown(*view, "stop_auto_fight_btn"));
    EXPECT_EQ(sent("WORLDBOSS.fightWorldBoss"), 1u);
    // This flag stays set while the fight is being replayed and is what holds back another attack.
    EXPECT_TRUE(view->attacking);

    // A status push mid-replay reloads the page with automatic fighting on: no second attack.
    Json automatic = AdventureFixtures::bossOpen();
    automatic["currentAutomatic"] = 1;
    // Set before the push, because the status change makes the page ask for its opening data again
    // and this is the answer it must get.
    game.replyWith("WORLDBOSS.openActivityScene", automatic);
    push("WORLDBOSS.changeWorldBossStatus", AdventureFixtures::bossStatusPush(30000));
    settle();
    EXPECT_EQ(sent("WORLDBOSS.openActivityScene"), 2u);
    EXPECT_EQ(sent("WORLDBOSS.fightWorldBoss"), 1u);
}

TEST_F(WorldBossTest, PushesMoveTheCooldownAndTheHitPoints) {
    const auto view = openBoss();
    ASSERT_TRUE(view);
    // The push carries damage of 300 and a cooldown of 5, which is shown as 6 for the same reason
    // as a cooldown in the opening reply.
    push("WORLDBOSS.refreshWorldBossData", AdventureFixtures::bossDataPush(300, 5));
    EXPECT_EQ(view->lastHp, 300);
    EXPECT_EQ(text(*view, "fight_cold_countDown"), "00:00:06");
    EXPECT_TRUE(floating(*view).empty());  // only with automatic fighting
    // Set directly on the page, without the server, so the same push now differs in this one
    // condition and adds a floating number.
    view->currentAutomatic = 1;
    push("WORLDBOSS.refreshWorldBossData", AdventureFixtures::bossDataPush(300, 5));
    EXPECT_EQ(floating(*view), std::vector<std::string>{"-300"});
    // Switched off again so the following pushes are checked without automatic fighting.
    view->currentAutomatic = 0;

    // Fixes the page's random source, so the result of the harm push does not vary between runs.
    view->random = [] { return 0.0; };
    push("WORLDBOSS.callFromServer103", AdventureFixtures::bossHarmPush(100));
    // Another player's harm is subtracted from the page's own count: 5000 - 100 is 4900, which is
    // 49%.
    EXPECT_EQ(text(*view, "rate"), "4900/10000");
    EXPECT_DOUBLE_EQ(view->bar->getPercentage(), 49);
    const auto numbers = floating(*view);
    // Counted rather than compared as a whole list, because the earlier "-300" may still be
    // floating.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "-100"), 1);

    // Pushes without their field change nothing.
    push("WORLDBOSS.callFromServer103", Json::object());
    // This push has no cooldown field, so its hit points are not taken over either and the last
    // value stays 300.
    push("WORLDBOSS.refreshWorldBossData", {{"hp", 50}});
    EXPECT_EQ(text(*view, "rate"), "4900/10000");
    EXPECT_EQ(view->lastHp, 300);
    EXPECT_NE(console.text().find("WORLDBOSS.callFromServer103 without harmValue: ignored"), std::string::npos);

    // Leaving the screen tells the server and drops this page's handlers only.
    int hubHeard = 0;
    // A second listener on the same service, outside the page. It must still hear the push after
    // the page has gone, while the page must not reload.
    const auto hub = qz::Session::current()->listenServiceEvent("WORLDBOSS.changeWorldBossStatus",
                                                                [&](qz::BaseClass&, const Json&) { ++hubHeard; });
    NodeSearch::inRunningScene<qz::WorldBossTabView>()->removeFromParent();
    settle();
    EXPECT_EQ(sent("WORLDBOSS.closeActivityScene"), 1u);
    push("WORLDBOSS.changeWorldBossStatus", AdventureFixtures::bossStatusPush(1000));
    push("WORLDBOSS.callFromServer103", AdventureFixtures::bossHarmPush(100));
    settle();
    EXPECT_EQ(hubHeard, 1);
    // Still one opening request: a page that went on listening would have answered the status push
    // with a second.
    EXPECT_EQ(sent("WORLDBOSS.openActivityScene"), 1u);
    // The handler refers to a local counter, so it is taken off before the test returns.
    qz::Session::current()->stopListenServiceEvent("WORLDBOSS.changeWorldBossStatus", hub);
}

TEST_F(WorldBossTest, InspiresRaiseTheBonusAndTheSilverOneCoolsDown) {
    const auto view = openBoss();
    ASSERT_TRUE(view);
    // The bonus rises from the 20% of the opening reply to 30%.
    view->getNode<platform::ControlButton>("money_btn")->sendTouchUpInside();
    settle();
    EXPECT_EQ(text(*view, "add_txt"), "30%");

    // The request is accepted but the bonus in the reply equals the 30% already shown, so the page
    // reports a failed attempt. The cooldown starts all the same.
    game.replyWith("WORLDBOSS.coinAddition", {{"message", 1}, {"addValue", 30}, {"surplusTime", 30}});
    view->getNode<platform::ControlButton>("coin_btn")->sendTouchUpInside();
    settle();
    std::vector<std::shared_ptr<platform::Label>> labels;
    collect(*view, labels);
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const auto& l) { return l->getString() == qz::WorldBossView::kInspireFailed; }));
    EXPECT_TRUE(shown(*view, "silver_gray"));
    EXPECT_FALSE(shown(*view, "coin_btn"));
    EXPECT_EQ(text(*view, "remain_time"), "00:00:30");
    // This countdown shows its value as given, so 30 seconds end at zero, where the usable button
    // takes the place of the grey one.
    clock.advance(30, 0.1);
    EXPECT_EQ(text(*view, "remain_time"), "00:00:00");
    EXPECT_TRUE(shown(*view, "coin_btn"));
    EXPECT_FALSE(shown(*view, "silver_gray"));
    // Hours are not wrapped at a day and may take three digits: 360061 seconds are 100 hours, 1
    // minute and 1 second.
    EXPECT_EQ(qz::WorldBossView::timeText(100 * 3600 + 61), "100:01:01");
}

TEST_F(WorldBossTest, OnlyThePageThatAttackedAnswersTheReplayAndItsPopupContinuesOnce) {
    const auto arena = qz::ArenaView::createWithBg();  // a second page alive beside the boss
    clock.advance(1, 0.02);
    settle();
    // Taken after the second page has finished loading, so any later increase would mean that it
    // reacted to the replay's end.
    const std::size_t arenaLoads = sent("ARENA.enter");
    const auto view = openBoss();
    ASSERT_TRUE(view);
    auto* dispatcher = qz::MainController::getInstance();
    ASSERT_TRUE(dispatcher);

    int continued = 0;
    // The event carries this function as the step to run after the popup, and the counter shows
    // how often it ran.
    std::function<void()> next = [&] { ++continued; };
    dispatcher->emit("fight_play_end", next);  // nobody here asked for it
    clock.advance(0.5, 0.02);
    EXPECT_FALSE(NodeSearch::inRunningScene<qz::BossAwardView>());

    view->attack();
    settle();
    // Both pages hear the same event; this flag is how the boss page knows that the replay was its
    // own.
    EXPECT_TRUE(view->fightAsked);
    dispatcher->emit("fight_play_end", next);
    clock.advance(0.5, 0.02);
    const auto popup = NodeSearch::inRunningScene<qz::BossAwardView>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(text(*popup, "total_damage"), "1000");  // the data push after the attack
    EXPECT_EQ(sent("ARENA.enter"), arenaLoads);       // the arena did not answer
    // The attack is not over when the replay ends. It is over when the popup continues, and until
    // then the flag blocks another attack.
    EXPECT_TRUE(view->attacking);
    clock.advance(0.5, 0.02);  // the replay's opening overlay has gone
    platform::TouchInjector finger;
    finger.tap({5, 5});  // on the mask, outside the popup
    clock.advance(0.5, 0.02);
    EXPECT_FALSE(NodeSearch::inRunningScene<qz::BossAwardView>());
    EXPECT_EQ(continued, 1);
    // The popup has left the scene but is still held here, so it can raise its event again; the
    // continuation must not run twice.
    popup->emit("close");  // as its close button does: nothing more
    clock.advance(0.5, 0.02);
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(view->attacking);

    // Without a data push the damage shows 0.
    const auto bare = qz::BossAwardView::open(Json(), Json());
    // The popup also opens on two null records, with a damage of 0 and an empty fame text.
    EXPECT_EQ(text(*bare, "total_damage"), "0");
    EXPECT_EQ(text(*bare, "fame"), "");
}

// The whole road by touch against the test server: the attack, the server's report replayed in
// its own scene, the award popup, and back to the page, cooling down.
TEST_F(WorldBossTest, ByTouchAnAttackIsReplayedAndItsAwardContinuesToThePage) {
    const auto view = openBoss();
    ASSERT_TRUE(view);
    // Kept only to compare addresses, to tell the city's scene from the one the replay runs in.
    auto* const city = platform::Director::shared().getRunningScene();
    platform::TouchInjector finger;
    // A failed assertion in this lambda returns from the lambda alone, so a missing node is
    // reported and the test goes on.
    const auto tap = [&](const platform::NodePtr& node) {
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.3, 0.02);
    };
    clock.advance(1, 0.05);
    tap(view->getNode("attack_btn"));
    // The popup appears after the replay has ended, so waiting for it covers the whole fight.
    ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::BossAwardView>() != nullptr; }));
    // The popup belongs to the replay's scene, which is still the running one at this point.
    EXPECT_NE(platform::Director::shared().getRunningScene(), city);
    const auto popup = NodeSearch::inRunningScene<qz::BossAwardView>();
    EXPECT_EQ(text(*popup, "total_damage"), "1000");
    EXPECT_EQ(text(*popup, "fame"), "50");
    EXPECT_EQ(sent("WORLDBOSS.refreshData"), 1u);
    // The page behind is updated while the popup is open: 5000 less the 1000 of damage is 4000.
    EXPECT_EQ(text(*view, "rate"), "4000/10000");
    clock.advance(1, 0.05);
    tap(popup->getNode("close_btn"));
    // Closing the popup runs the continuation, which brings back the very scene that was running
    // before the attack.
    ASSERT_TRUE(until([&] { return platform::Director::shared().getRunningScene() == city; }));
    EXPECT_FALSE(view->attacking);
    EXPECT_FALSE(shown(*view, "attack_btn"));  // cooling down after the fight
    EXPECT_EQ(sent("WORLDBOSS.fightWorldBoss"), 1u);
}

}  // namespace
