/*
 * Drives the arena screen against the test game server: the client enters the game, opens
 * ArenaView through ScreenOpeners, and the tests tap, raise events or call the models. Nothing
 * moves unless the test clock is advanced, so every step that animates or waits for a reply is
 * followed by clock.advance or until. Results are read from the labels and rows on screen and from
 * the requests the server recorded. ArenaShieldTest adds the repeat of a challenge, where a shield
 * covers the city until the next fight starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/MainController.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/StoreRegistry.h"
#include "models/ArenaModels.h"
#include "models/RoleModels.h"
#include "models/ShopModels.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "scenes/MainScene.h"
#include "server/AdventureFixtures.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/ScreenOpeners.h"
#include "views/arena/ArenaExchangeItem.h"
#include "views/arena/ArenaItem.h"
#include "views/arena/ArenaView.h"
#include "views/common/NumberSelectionBox.h"
#include "views/common/TableListView.h"
#include "views/fight/PVPResult.h"
#include "views/fight/ShieldLayer.h"
#include "views/fight/screen/FightView.h"
#include "views/popups/MissView.h"

namespace {

using gameserver::AdventureFixtures;
using qz::Json;
using testsupport::NodeSearch;

// The client as it wires itself, in the game with its first role, the arena opened from the city.
class ArenaViewTest : public testsupport::WiredGameTest {
protected:
    // The search paths come before entering the game, which already loads through them. Clearing
    // the console drops what that start-up logged.
    ArenaViewTest() : WiredGameTest("qz_arena_") {
        platform::FileUtils::shared().setSearchPaths({"", "res/", "res/ccb/"});
        enterGameWithTables();
        console.clear();
    }
    // The stores are reached through static calls and not through the fixture, so they have to be
    // destroyed here or the next test would start with this one's data.
    ~ArenaViewTest() override { qz::StoreRegistry::destroyAll(); }

    // Advances the test clock until the condition holds. The result is false when it never did
    // within the limit, so callers have to check it.
    bool until(const std::function<bool()>& done) { return testsupport::pumpUntil(clock, done, 1200); }
    // Counts from the start of the game, not from the last call. A test that sends the same
    // request several times takes the count first and compares with that plus one.
    std::size_t sent(const std::string& service) const {
        std::size_t n = 0;
        for (const auto& request : game.requests()) n += request.service == service;
        return n;
    }
    // Opens the arena as the city does and waits for its data.
    std::shared_ptr<qz::ArenaView> openArena() {
        EXPECT_TRUE(qz::ScreenOpeners::open("ArenaView"));
        auto view = NodeSearch::inRunningScene<qz::ArenaView>();
        EXPECT_TRUE(view);
        if (!view) return nullptr;
        // Data alone is not enough: a request still counted in loading_count may yet change the
        // screen. The short advance afterwards lets the list settle before its rows are read.
        EXPECT_TRUE(until([&] { return !view->data.is_null() && qz::app().loading_count == 0; }));
        clock.advance(0.1, 0.02);
        return view;
    }
    // Finds the row nodes that exist at this moment. Cells scrolled out of view may be missing, so
    // scroll first and do not take the size of the result for the length of the list.
    template <class T>
    static std::vector<std::shared_ptr<T>> items(qz::ArenaView& view) {
        std::vector<std::shared_ptr<T>> found;
        WiredGameTest::collect(view, found);
        return found;
    }
    // A missing outlet gives a text such as "<no cd_txt>", so the comparison fails with the
    // outlet's name instead of following a null pointer.
    static std::string text(qz::CCBLayer& view, const char* outlet) {
        const auto label = view.getNode<platform::Label>(outlet);
        return label ? label->getString() : "<no " + std::string(outlet) + ">";
    }
    // The real main city, entered as after the loading screen, without its first notices.
    void enterCity() {
        qz::MainScene::show();
        clock.advance(3, 0.05);
        auto* scene = platform::Director::shared().getRunningScene();
        // The children are gathered first and removed in a second loop, since removing one while
        // walking getChildren would change the list being walked. The first child, the city
        // itself, stays.
        std::vector<platform::NodePtr> drop;
        for (const auto& child : scene->getChildren())
            if (child != scene->getChildren().front()) drop.push_back(child);
        for (const auto& child : drop) scene->removeChild(child, true);
        clock.advance(0.1, 0.02);
    }
    // The rival row of that ranking, scrolled into view.
    std::shared_ptr<qz::ArenaItem> rivalAt(qz::ArenaView& view, int ranking) {
        // The ranking doubles as the cell position, which holds for the server's fixture list. The
        // row's own ranking is compared afterwards, and a mismatch gives null for the caller to
        // check.
        view.list->focusCell(ranking);
        clock.advance(0.1, 0.02);
        for (const auto& row : items<qz::ArenaItem>(view))
            if (row->row.value("ranking", 0) == ranking) return row;
        return nullptr;
    }
    // A sprite whose image could not be loaded still reports the name it asked for, so the image
    // checks do not depend on the file being there.
    static std::string imageOf(const platform::Sprite& sprite) {
        return sprite.getTexture() ? sprite.getTexture()->key() : sprite.getMissingName();
    }
    void tap(const platform::NodePtr& node) {
        // A failed ASSERT leaves only this helper and not the test that called it, so the steps
        // after a tap still run.
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        // The finger works in screen coordinates, so the node's local centre is converted. A node
        // that is scrolled out or covered does not get the tap, just as with a real finger.
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.3, 0.02);
    }

    platform::TouchInjector finger;
};

// The view is opened by hand first, to look at the server before the slide-in has ended. openArena
// then opens it again and waits, and the count of one shows that the second opening started no
// second load.
TEST_F(ArenaViewTest, LoadsOnceAfterTheSlideInAndShowsTheRivalsAroundTheOwnRow) {
    ASSERT_TRUE(qz::ScreenOpeners::open("ArenaView"));
    clock.advance(0.3, 0.02);
    EXPECT_EQ(sent("ARENA.enter"), 0u);  // still sliding in
    const auto view = openArena();
    ASSERT_TRUE(view);
    EXPECT_EQ(sent("ARENA.enter"), 1u);

    const auto rows = items<qz::ArenaItem>(*view);
    ASSERT_EQ(view->list->itemCount(), 5);
    int own = 0;
    for (const auto& row : rows) {  // the cells in view
        // The flag adds 0 or 1, so the sum of exactly 1 proves that a single visible row is the
        // player's own. That row is also the only one without a challenge button.
        own += row->row.value("isMe", false);
        EXPECT_EQ(row->getNode("challenge_btn")->isVisible(), !row->row.value("isMe", false)) << row->row.dump();
    }
    EXPECT_EQ(own, 1);
    // Scrolled to the own row (the third).
    const auto& list = *view->list;
    // The offset that puts the bottom edge of row 3 at the edge of the view, capped at 0 so that a
    // short list is not pulled away from its start. For example, a view 400 high with the row at
    // 400 and 100 high gives 400 - 500 = -100; with the row at 200 it gives 100, which becomes 0.
    const double expected =
        std::min(0.0, list.view->getViewSize().height - (list.getCellPosition(3) + list.row_size.height));
    EXPECT_DOUBLE_EQ(list.view->getContentOffset().y, expected);
    EXPECT_EQ(text(*view, "energy_txt"), "2");

    // A second entry (back from a battle scene) loads nothing.
    view->onNodeEnter();
    // A full second gives a wrongly repeated request the time to reach the server before the count
    // is read.
    clock.advance(1, 0.02);
    EXPECT_EQ(sent("ARENA.enter"), 1u);
}

TEST_F(ArenaViewTest, AnArenaReplyWithoutItsListsShowsEmptyTabs) {
    // The canned reply is accepted but carries neither rivals nor ranking nor a countdown, so each
    // of them has to fall back to empty.
    game.replyWith("ARENA.enter", {{"message", 1}});
    const auto view = openArena();
    ASSERT_TRUE(view);
    for (const char* tab : {"arena_challenge", "arena_charts"}) {  // the exchange lists the table's rows
        view->change(tab);
        clock.advance(0.1, 0.02);
        EXPECT_EQ(view->list->itemCount(), 0) << tab;
    }
    EXPECT_EQ(text(*view, "cd_txt"), "");
    // An exchange row without fields takes the item's defaults.
    const auto bare = qz::CCBLayer::create<qz::ArenaExchangeItem>(Json::object(), "");
    EXPECT_EQ(text(*bare, "name_txt"), "NAME");
    EXPECT_EQ(text(*bare, "prestige_txt"), "1");
    EXPECT_EQ(text(*bare, "intro_txt"), "INTRO");
    EXPECT_EQ(text(*bare, "times_txt"), "0");
    // A count of 0 stands for "no limit" here, as for row 5 in the exchange test below, so the
    // button must stay enabled.
    EXPECT_TRUE(bare->getNode<platform::ControlButton>("exchange_btn")->isEnabled());
}

// The items are created directly from a row with nothing but a ranking, so the outcome does not
// depend on which rows the server sends. Ranking 4 is the first past the medals and shows the
// number and the flag instead.
TEST_F(ArenaViewTest, RanksOneToThreeShowTheirMedalWithoutANumber) {
    const auto view = openArena();
    ASSERT_TRUE(view);
    struct Case {
        int ranking;
        const char* background;  // null: the number shows
    };
    const Case cases[] = {
        {1, "ui/boxs/diyimingdi.png"}, {2, "ui/boxs/diermingdi.png"}, {3, "ui/boxs/disanmingdi.png"}, {4, nullptr}};
    for (const Case& c : cases) {
        const auto item = qz::CCBLayer::create<qz::ArenaItem>(Json{{"ranking", c.ranking}}, "challenge");
        const auto label = item->getNode<platform::Label>("ranking_txt");
        EXPECT_EQ(label->isVisible(), c.background == nullptr) << c.ranking;
        EXPECT_EQ(item->getNode("flag_sp")->isVisible(), c.background == nullptr) << c.ranking;
        if (c.background) {
            EXPECT_EQ(imageOf(*item->getNode<platform::Sprite>("bg_sp")), c.background);
        } else {
            EXPECT_EQ(label->getString(), std::to_string(c.ranking));
        }
    }
    // A row without fields takes the defaults.
    const auto bare = qz::CCBLayer::create<qz::ArenaItem>(Json::object(), "ranking");
    EXPECT_EQ(text(*bare, "name_txt"), "NAME");
    EXPECT_EQ(text(*bare, "lv_txt"), "LV.0");
}

// Returns the first row whose data satisfies the predicate, or null when none does. T is deduced
// from the rows alone, which is why a plain lambda can be passed for the std::function parameter.
template <class T>
std::shared_ptr<T> firstWhere(const std::vector<std::shared_ptr<T>>& rows,
                              const std::function<bool(const Json&)>& pick) {
    for (const auto& row : rows)
        if (pick(row->row)) return row;
    return nullptr;
}

// The same button is tapped twice, once with too little stamina and once with enough. The request
// count between the two shows that the check happens in the client, before anything is sent.
TEST_F(ArenaViewTest, AChallengeChecksTheStaminaFirstThenSendsTheRanking) {
    const auto view = openArena();
    ASSERT_TRUE(view);
    const auto rival = firstWhere(items<qz::ArenaItem>(*view), [](const Json& r) { return !r.value("isMe", false); });
    ASSERT_TRUE(rival);
    const Json ranking = rival->row["ranking"];

    qz::ShopModels::load();  // the stamina item's shop row, as the loading screen loads it
    ASSERT_TRUE(until([&] { return qz::ShopModels::exists(2) && qz::app().loading_count == 0; }));
    const auto role = qz::RoleModels::curRole();
    // With 1 against a cost of 2 the tap must end in the MissView popup. The later 20 covers the
    // cost, and the same tap goes through to the server.
    role->set("power", 1);  // the arena costs 2
    role->save();
    tap(rival->getNode("challenge_btn"));
    EXPECT_TRUE(NodeSearch::inRunningScene<qz::MissView>());
    EXPECT_EQ(sent("ARENA.challengeRole"), 0u);
    // The popup has to be gone before the second tap, which would otherwise land on it and not on
    // the row.
    NodeSearch::inRunningScene<qz::MissView>()->close();
    clock.advance(1, 0.02);

    role->set("power", 20);
    role->save();
    tap(rival->getNode("challenge_btn"));
    ASSERT_TRUE(until([&] { return sent("ARENA.challengeRole") == 1; }));
    // The whole record is compared, so an extra field in the request fails the test as well.
    EXPECT_EQ(last("ARENA.challengeRole").record, Json({{"ranking", ranking}}));
}

TEST_F(ArenaViewTest, ARankingRowAsksTheCityForItsLineUp) {
    const auto view = openArena();
    ASSERT_TRUE(view);
    std::vector<Json> asked;
    // Takes the city's place as listener, since this test never enters the city. Each call is kept
    // as a two-element array of the role id and the NPC flag.
    qz::app().bind("viewTeam", [&](const qz::Args& a) { asked.push_back({qz::arg<Json>(a, 0), qz::arg<bool>(a, 1)}); });
    view->change("arena_charts");
    clock.advance(0.1, 0.02);
    const auto rows = items<qz::ArenaItem>(*view);
    const auto npc = firstWhere(rows, [](const Json& r) { return r.contains("baseNpcId"); });
    // "role.id" is one flat key with a dot in it, not a path into a nested object. A row without
    // it counts as 0 and is passed over.
    const auto player = firstWhere(rows, [](const Json& r) { return r.value("role.id", 0) > 1001; });
    ASSERT_TRUE(npc && player);
    tap(npc->getNode("ranking_btn"));
    tap(player->getNode("ranking_btn"));
    // A row with a baseNpcId is asked for as 0 with true, whatever its own id; a player's row
    // passes its role.id with false.
    EXPECT_EQ(asked, (std::vector<Json>{{0, true}, {player->row["role.id"], false}}));
}

TEST_F(ArenaViewTest, AnExchangeOffersTheRowsLimitAndRefocusesTheRowAfterwards) {
    const auto view = openArena();
    ASSERT_TRUE(view);
    view->change("arena_exchange");
    clock.advance(0.1, 0.02);
    // Looks the row up anew on each call, because scrolling and the refresh after an exchange can
    // put other nodes in the list.
    const auto byId = [&](int id) {
        return firstWhere(items<qz::ArenaExchangeItem>(*view), [id](const Json& r) { return r.value("id", 0) == id; });
    };
    struct Case {
        int id;
        int position;
        const char* times;
        int pickerMax;
    };
    // Row 5: no limit (the picker keeps its own maximum); row 1: 5 in all, 2 bought; row 2: 3 a day.
    for (const Case& c : {Case{5, 4, "0", 99}, Case{1, 1, "3", 3}, Case{2, 2, "3", 3}}) {
        view->list->focusCell(c.position);
        clock.advance(0.1, 0.02);
        const auto row = byId(c.id);
        ASSERT_TRUE(row) << c.id;
        EXPECT_EQ(text(*row, "times_txt"), c.times) << c.id;
        tap(row->getNode("exchange_btn"));
        const auto picker = NodeSearch::inRunningScene<qz::NumberSelectionBox>();
        ASSERT_TRUE(picker) << c.id;
        EXPECT_EQ(picker->number_box->max_num, c.pickerMax) << c.id;
        // The picker of row 2 stays open because the confirmation below works on it. That case
        // therefore has to remain the last of the loop.
        if (c.id != 2) {
            picker->remove();
            clock.advance(0.5, 0.02);
        }
    }
    const auto picker = NodeSearch::inRunningScene<qz::NumberSelectionBox>();
    ASSERT_TRUE(picker);
    picker->number_box->loadInfo({{"num", 2}});
    picker->confirm();
    // Waiting for loading_count as well makes sure the reply has been handled, not just the
    // request sent, before the list is read.
    ASSERT_TRUE(until([&] { return sent("ARENA.exchangeNature") == 1 && qz::app().loading_count == 0; }));
    EXPECT_EQ(last("ARENA.exchangeNature").record, Json({{"baseShopId", 2}, {"count", 2}}));
    clock.advance(0.5, 0.02);
    EXPECT_EQ(view->exchangeRecord, 2);
    ASSERT_TRUE(byId(2));
    // The limit of 3 less the 2 just exchanged leaves 1, without any scrolling by the test: the
    // list has brought row 2 back into view itself.
    EXPECT_EQ(text(*byId(2), "times_txt"), "1");
}

// The labels trace a start of 3661 seconds: one second later 3660, and after nine more under
// another scene 3651, which is 01:00:51. A countdown that only ran while its scene is on top would
// still stand near 01:01:00.
TEST_F(ArenaViewTest, TheCountdownKeepsWallClockTimeUnderAPushedScene) {
    const auto view = openArena();
    ASSERT_TRUE(view);
    EXPECT_EQ(text(*view, "cd_txt"), "01:01:01");
    clock.advance(1, 0.05);
    EXPECT_EQ(text(*view, "cd_txt"), "01:01:00");
    auto& director = platform::Director::shared();
    director.pushScene(platform::Scene::create());
    clock.advance(9, 0.05);
    director.popScene();
    clock.advance(0.5, 0.05);
    EXPECT_EQ(text(*view, "cd_txt"), "01:00:51");
    // Zero clears the label, and the two seconds after it show that the countdown does not go on
    // into negative time.
    view->updateTime(0);
    EXPECT_EQ(text(*view, "cd_txt"), "");
    clock.advance(2, 0.05);
    EXPECT_EQ(text(*view, "cd_txt"), "");
}

// The whole road by touch against the test server: the challenge, the server's report replayed in
// its own scene, the result with its chest, "again" and the repeat of the same ranking once the
// battle scene is released, then back to the city with the list reloaded.
TEST_F(ArenaViewTest, ByTouchAChallengeIsReplayedAndRepeatedFromTheResult) {
    enterCity();
    const auto view = openArena();
    ASSERT_TRUE(view);
    // Kept as an identity only: comparing the running scene with it tells whether the replay's
    // scene is on top or the city is back.
    auto* const city = platform::Director::shared().getRunningScene();
    // Another screen's replay is not this screen's to answer.
    int foreign = 0;
    std::function<void()> next = [&] { ++foreign; };
    // No challenge has been sent yet, so the view must neither show a result nor call the
    // continuation it was handed. The counter is checked again at the end of the test.
    qz::MainController::getInstance()->emit("fight_play_end", next);
    clock.advance(0.2, 0.02);
    EXPECT_FALSE(NodeSearch::inRunningScene<qz::PVPResult>());

    const auto rival = rivalAt(*view, 4);  // below the own ranking: "again" is offered
    ASSERT_TRUE(rival);
    const std::size_t loads = sent("ARENA.enter");
    tap(rival->getNode("challenge_btn"));
    // Round 1 ends with "again" and round 2 with the plain confirmation. Each fight reloads the
    // list once, so the count of ARENA.enter is loads + 1 in the first round and loads + 2 in the
    // second.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::PVPResult>() != nullptr; })) << round;
        EXPECT_NE(platform::Director::shared().getRunningScene(), city);  // over the replay's scene
        const auto dialog = NodeSearch::inRunningScene<qz::PVPResult>();
        EXPECT_EQ(dialog->type, "arena");
        EXPECT_TRUE(dialog->win);
        EXPECT_FALSE(view->fightAsked);
        EXPECT_TRUE(until([&] { return sent("ARENA.enter") == loads + round; }));  // reloaded at once
        clock.advance(1, 0.05);
        const auto chests = dialog->getNode<qz::CCBLayer>("turntable");
        ASSERT_TRUE(chests);
        // The chest is opened before either button is tapped, since the buttons answer only after
        // that; the second that follows lets it finish opening.
        tap(chests->getNode("chest_sp_1"));
        clock.advance(1, 0.05);
        tap(dialog->getNode(round == 1 ? "again_btn" : "confirm_btn"));
        if (round == 1) {
            // The first challenge came from the tap on the row and the second from "again". Its
            // record must hold ranking 4 once more, although the list has been reloaded in
            // between.
            ASSERT_TRUE(until([&] { return sent("ARENA.challengeRole") == 2; }));
            EXPECT_EQ(last("ARENA.challengeRole").record, Json({{"ranking", 4}}));
        }
    }
    ASSERT_TRUE(until([&] { return platform::Director::shared().getRunningScene() == city; }));
    clock.advance(1, 0.05);
    EXPECT_EQ(sent("ARENA.challengeRole"), 2u);  // a plain close repeats nothing
    EXPECT_EQ(foreign, 0);
    EXPECT_TRUE(NodeSearch::inRunningScene<qz::ArenaView>());
}

TEST_F(ArenaViewTest, ARefusedRepeatLeavesNoLockedCity) {
    enterCity();
    const auto view = openArena();
    ASSERT_TRUE(view);
    qz::ArenaModels::challengeRole(Json(5));
    ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::PVPResult>() != nullptr; }));
    const auto dialog = NodeSearch::inRunningScene<qz::PVPResult>();
    // Installed only after the first fight has been replayed, so the first challenge is served
    // normally and just the repeat is refused.
    game.on("ARENA.challengeRole", [](gameserver::GameServer::Exchange& ex) {
        ex.reply({{"message", AdventureFixtures::kRefused}});
    });
    dialog->onAgain();  // as its button does once the chest is open
    ASSERT_TRUE(until([&] { return sent("ARENA.challengeRole") == 2 && qz::app().loading_count == 0; }));
    clock.advance(0.5, 0.02);
    EXPECT_FALSE(qz::ShieldLayer::laid());  // the refusal lifted it
    EXPECT_FALSE(view->fightAsked);
    // Two more seconds would bring out a delayed retry; the count has to stay at the first
    // challenge and its one repeat.
    clock.advance(2, 0.05);
    EXPECT_EQ(sent("ARENA.challengeRole"), 2u);
}

TEST_F(ArenaViewTest, TheResultShowsTheLastFightAndContinuesOnceOnItsClose) {
    enterCity();
    const auto view = openArena();
    ASSERT_TRUE(view);
    qz::ArenaModels::challengeRole(Json(5));  // a real fight first, so the result has a report
    ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::PVPResult>() != nullptr; }));
    NodeSearch::inRunningScene<qz::PVPResult>()->onConfirm();
    ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::PVPResult>() == nullptr; }));
    clock.advance(1, 0.05);

    auto* dispatcher = qz::MainController::getInstance();
    // Taken before the dialog opens, so that its info and lottery can be compared with what the
    // dispatcher held at that time.
    const auto [info, lottery] = dispatcher->getLastFightResult();
    ASSERT_FALSE(info.is_null());
    const std::size_t loads = sent("ARENA.enter");
    int continued = 0;
    std::function<void()> next = [&] { ++continued; };
    // This event has to come before fight_play_end: the view answers only the end of a fight it is
    // waiting for. It reaches no server, which is why the count at the end is still 1.
    qz::ArenaModels::store()->trigger("challenged");  // as the model raises it on a challenge's reply
    dispatcher->emit("fight_play_end", next);
    clock.advance(0.2, 0.02);
    const auto dialog = NodeSearch::inRunningScene<qz::PVPResult>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->type, "arena");
    EXPECT_EQ(dialog->info, info);
    EXPECT_EQ(dialog->lottery, lottery);
    EXPECT_TRUE(until([&] { return sent("ARENA.enter") == loads + 1; }));
    EXPECT_EQ(continued, 0);
    // The second call stands for a double tap on the button. The continuation must run once, as a
    // second run would carry on the flow behind the replay twice.
    dialog->onConfirm();
    dialog->onConfirm();
    clock.advance(1, 0.05);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(sent("ARENA.challengeRole"), 1u);
}

// After "again" the city is shielded from its return until the repeat's fight starts.
class ArenaShieldTest : public ArenaViewTest {
protected:
    // The city, the arena over it, a won challenge of ranking 4 and "again" on its result; the
    // server replays the repeat or only accepts it.
    std::shared_ptr<qz::ArenaView> repeatFromTheResult(bool replayed) {
        // Returns null when the arena or the result does not appear, so callers have to check it.
        // On success the repeat has been sent, but its reply and the return to the city may still
        // be pending.
        enterCity();
        city = platform::Director::shared().getRunningScene();
        auto view = openArena();
        if (!view) return nullptr;
        qz::ArenaModels::challengeRole(Json(4));
        EXPECT_TRUE(until([] { return NodeSearch::inRunningScene<qz::PVPResult>() != nullptr; }));
        const auto dialog = NodeSearch::inRunningScene<qz::PVPResult>();
        if (!dialog) return nullptr;
        // Counted before "again", so that the repeat is challenges + 1 here and in the tests that
        // use it.
        challenges = sent("ARENA.challengeRole");
        if (!replayed) {
            // Accepts the repeat and echoes its ranking but includes no fight, so no replay ever
            // starts and nothing but the timeout can lift the shield.
            game.on("ARENA.challengeRole", [](gameserver::GameServer::Exchange& ex) {
                ex.reply({{"message", 1}, {"ranking", ex.request.record.value("ranking", Json())}});
            });
        }
        dialog->onAgain();  // as its button does once the chest is open
        EXPECT_TRUE(until([&] { return sent("ARENA.challengeRole") == challenges + 1; }));
        return view;
    }
    // No shield on the city, and a tap on a rival's row there sends its challenge.
    void expectTheCityTakesTouches(qz::ArenaView& view) {
        // Checks the shield's own flag and then a real tap, because only the tap proves that
        // nothing else swallows touches. It sends another challenge, so it belongs at the end of a
        // test.
        ASSERT_EQ(platform::Director::shared().getRunningScene(), city);
        EXPECT_FALSE(qz::ShieldLayer::laid());
        const std::size_t before = sent("ARENA.challengeRole");
        const auto rival = rivalAt(view, 5);
        ASSERT_TRUE(rival);
        tap(rival->getNode("challenge_btn"));
        EXPECT_TRUE(until([&] { return sent("ARENA.challengeRole") == before + 1; }));
    }

    // Set by repeatFromTheResult and only compared, never followed.
    platform::Scene* city = nullptr;
    std::size_t challenges = 0;
};

// Here the repeat does bring a fight. The shield must be gone by the time its result is closed and
// the city is back on top.
TEST_F(ArenaShieldTest, TheRepeatsReplayLiftsTheShieldAndTheCityTakesTouchesAfterItsResult) {
    const auto view = repeatFromTheResult(true);
    ASSERT_TRUE(view);
    ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::PVPResult>() != nullptr; }));
    EXPECT_NE(platform::Director::shared().getRunningScene(), city);
    NodeSearch::inRunningScene<qz::PVPResult>()->onConfirm();
    ASSERT_TRUE(until([&] { return platform::Director::shared().getRunningScene() == city; }));
    clock.advance(0.5, 0.02);
    expectTheCityTakesTouches(*view);
}

// Shows both sides of the timeout with the same tap: swallowed while the shield is laid, and sent
// once the time is over.
TEST_F(ArenaShieldTest, ARepeatWhoseFightNeverComesLeavesTheCityLockedForThirtySecondsOnly) {
    const auto view = repeatFromTheResult(false);
    ASSERT_TRUE(view);
    ASSERT_TRUE(until([&] { return platform::Director::shared().getRunningScene() == city; }));
    clock.advance(0.5, 0.02);
    ASSERT_TRUE(qz::ShieldLayer::laid());
    const auto rival = rivalAt(*view, 5);
    ASSERT_TRUE(rival);
    tap(rival->getNode("challenge_btn"));
    EXPECT_EQ(sent("ARENA.challengeRole"), challenges + 1);  // swallowed by the shield
    // About 0.9 seconds have already passed since the city came back, so a further full kTimeout
    // runs past the end of the shield.
    clock.advance(qz::ShieldLayer::kTimeout, 0.1);
    expectTheCityTakesTouches(*view);
}

}  // namespace
