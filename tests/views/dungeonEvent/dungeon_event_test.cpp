/*
 * Tests the random dungeon events from the raised "fight_event" through banner and window to the
 * request sent and the fight resumed. Dispatcher tests go through the hook, which must be loaded
 * before the event is raised; window tests mostly open a window directly with scripted draws, so
 * that outcomes can be worked out by hand. Game time moves only when a test advances the clock,
 * and server replies are waited for through the application's loading count. The dispatcher,
 * stores, configuration and server switches are shared, so tests put back or set again what they
 * depend on.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/StoreRegistry.h"
#include "models/NatureModels.h"
#include "models/RoleModels.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/DialogView.h"
#include "views/YesOrNoTip.h"
#include "views/common/Article.h"
#include "views/common/DragonBonesNode.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/dungeonEvent/DungeonEventView.h"
#include "views/dungeonEvent/EventTip.h"
#include "views/dungeonEvent/ExchangeEventOccur.h"
#include "views/dungeonEvent/LuckyEventOccur.h"
#include "views/dungeonEvent/QuestionEventOccur.h"
#include "views/dungeonEvent/RobAwardView.h"
#include "views/dungeonEvent/RobEventOccur.h"
#include "views/dungeonEvent/ThiefEventOccur.h"
#include "views/fight/screen/FightPauseView.h"
#include "views/fight/screen/FightView.h"

namespace {

using gameserver::DungeonEventFixture;
using qz::Json;
using testsupport::NodeSearch;

// The client as it wires itself, in the game with its first role, a battle screen running. The
// test stands where the dungeon fight driver does: it raises "fight_event" with the screen and the
// record, and ends a rob's replay with "pvp_end".
class DungeonEventTest : public testsupport::WiredGameTest {
protected:
    // The log is cleared after entry so that later console checks see what the test itself caused.
    DungeonEventTest() : WiredGameTest("qz_dungeon_event_") {
        enterGameWithTables();
        console.clear();
    }
    // The dispatcher is reached through static calls and outlives the fixture, so its event is
    // ended first, before the stores are destroyed.
    ~DungeonEventTest() override {
        qz::DungeonEventView::resume();
        qz::StoreRegistry::destroyAll();
    }

    std::shared_ptr<qz::FightView> battle() {
        auto [scene, view] = qz::FightView::createScene();
        qz::display::replaceScene(scene);
        // The banner's times are the scheduler's, which the battle's speed scales.
        platform::Scheduler::shared().setTimeScale(1);
        // Gives the replaced scene time to become the running one, which the searches in the
        // running scene depend on.
        clock.advance(0.1, 0.02);
        return view;
    }
    // The handler runs inside emit, so the banner and the pause can be checked straight after this
    // call. Without an earlier eventLoad() nothing is listening.
    void raise(const std::shared_ptr<qz::FightView>& view, const Json& record) {
        qz::app().emit("fight_event", view, record);
    }
    // An event raised on a new battle screen, played through its banner.
    std::shared_ptr<qz::FightView> meet(const Json& record) {
        qz::DungeonHooks::shared().eventLoad();
        auto view = battle();
        raise(view, record);
        // One second past the banner, so the event's window is already open when this returns.
        clock.advance(qz::EventTip::kDuration + 1, 0.02);
        return view;
    }
    // A missing outlet yields a marker text instead of an empty one, so it cannot pass for a label
    // that is expected to be empty and the failure names the outlet.
    static std::string text(qz::CCBLayer& view, const char* outlet) {
        const auto label = view.getNode<platform::Label>(outlet);
        return label ? label->getString() : "<no " + std::string(outlet) + ">";
    }
    // False for a hidden node and for a missing one alike, so an EXPECT_FALSE on it does not prove
    // that the outlet exists.
    static bool shownNode(qz::CCBLayer& view, const char* outlet) {
        const auto node = view.getNode(outlet);
        return node && node->isVisible();
    }
    // Runs a single frame after the touch, unlike press(), so a test can act before the server's
    // reply or before the window's next timed step.
    void tap(const platform::NodePtr& node) {
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        frame();
    }
    // Taps the control once the window has settled, then waits for the spinner to fall.
    void press(qz::CCBLayer& view, const char* outlet) {
        // The windows move in when opened, and a tap aimed at a button still on its way could miss
        // it.
        clock.advance(1.2, 0.02);
        tap(view.getNode(outlet));
        settle();
    }
    // Waits for the loading count to fall to zero, then 0.1 s more so that the reply's effects
    // reach the screen. Tests that measure time have to allow for that 0.1 s.
    void settle() {
        ASSERT_TRUE(until([] { return qz::app().loading_count == 0; }));
        clock.advance(0.1, 0.02);
    }
    // Keeps the order of sending, so back() is the latest request and the size shows whether a
    // second tap sent another.
    std::vector<Json> sent(const std::string& service) const {
        std::vector<Json> found;
        for (const auto& request : game.requests())
            if (request.service == service) found.push_back(request.record);
        return found;
    }
    // The two numbers mean different things by type. A quiz answer sends the question's id and the
    // place chosen in its row, a thief round sends 0 and the coins caught, and a rob attack sends
    // the robber's id and 0. An id of -1 stands for paying: the robber's pay-off, the bought quiz
    // answers or the bought full catch.
    static Json trigger(int type, double questionId, double correct) {
        return {{"type", type}, {"questionId", questionId}, {"correct", correct}};
    }
    // Sets the balance, it does not add to it.
    void giveGold(double gold) {
        const auto role = qz::RoleModels::curRole();
        role->set("userMoney", gold);
        role->save();
    }
    // A window made as the dispatcher makes it, with a source of draws of the test's.
    template <class W>
    std::shared_ptr<W> open(const Json& record, std::deque<int> draws = {}) {
        auto window =
            W::createWithMask(Json{{"record", record}}, qz::ZOrderConfig::Mask, "skip_event", 2, "MoveInMoveOut");
        // The queue is shared through a pointer because a std::function may be copied, and copies
        // must go on drawing from one sequence. Once it is empty the lowest allowed value is
        // returned. A queued value is not held to the bounds, which lets a test ask for a draw as
        // large as 30000. The source is set after creation, so draws made while the window is
        // built do not use it.
        auto queue = std::make_shared<std::deque<int>>(std::move(draws));
        window->random = [queue](int lo, int) {
            if (queue->empty()) return lo;
            const int next = queue->front();
            queue->pop_front();
            return next;
        };
        clock.advance(1.2, 0.02);
        return window;
    }
    // The pause flag alone is not enough: an event also hides the pause button and the fight layer
    // during a replay, and all three have to be back.
    static bool resumed(const qz::FightView& view) {
        return !view._pause && view.getNode("pause_btn")->isVisible() && view.getNode("fight_layer")->isVisible();
    }

    platform::TouchInjector finger;
};

// --- the dispatcher ------------------------------------------------------------------------------

TEST_F(DungeonEventTest, NoEventOrAPausedScreenDropsTheEventAndTheFightKeepsItsTouches) {
    qz::DungeonHooks::shared().eventLoad();
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "type 0");
        auto view = battle();
        if (paused) view->_pause = true;
        raise(view, paused ? DungeonEventFixture::record(2) : DungeonEventFixture::record(0));
        frame();
        EXPECT_FALSE(NodeSearch::inRunningScene<qz::EventTip>());
        // Lifting the pause before waiting out the banner's time shows that the event was dropped,
        // not put off until the screen runs again.
        view->_pause = false;
        tap(view->getNode("pause_btn"));
        EXPECT_TRUE(NodeSearch::inRunningScene<qz::FightPauseView>());
        clock.advance(qz::EventTip::kDuration + 1, 0.02);
        EXPECT_FALSE(qz::DungeonEventView::window());
    }
}

TEST_F(DungeonEventTest, TheMarchStopsTouchesAreBlockedDuringTheBannerAndTheWindowOpensAfterIt) {
    qz::DungeonHooks::shared().eventLoad();
    qz::DungeonHooks::shared().eventLoad();  // a second load binds nothing more
    auto view = battle();
    raise(view, {{"type", 2}, {"questionList", Json::array({{{"id", 3}}})}, {"rewardId", 1}});
    // Had the second load bound another handler, this one event would have raised two banners.
    EXPECT_EQ(testsupport::WiredGameTest::shown<qz::EventTip>().size(), 1u);
    EXPECT_TRUE(view->_pause);
    EXPECT_EQ(text(*view, "event_name"), "司马徽");  // the quiz's own figure
    const auto figure = NodeSearch::find<qz::DragonBonesNode>(*view->getNode("fight_layer"));
    ASSERT_TRUE(figure);
    EXPECT_LT(figure->getScaleX(), 0);  // facing the team

    tap(view->getNode("pause_btn"));
    EXPECT_FALSE(NodeSearch::inRunningScene<qz::FightPauseView>());
    // Brackets the moment of opening: 0.2 s before the banner's end there is no window, and about
    // 0.1 s after it there is.
    clock.advance(qz::EventTip::kDuration - 0.2, 0.02);
    EXPECT_FALSE(qz::DungeonEventView::window());
    clock.advance(0.3, 0.02);
    const auto quiz = std::dynamic_pointer_cast<qz::QuestionEventOccur>(qz::DungeonEventView::window());
    ASSERT_TRUE(quiz);
    // The window holds the record as it was raised, not a fresh one from the server.
    EXPECT_EQ(quiz->record()["questionList"][0]["id"], 3);

    press(*quiz, "quit_btn");
    EXPECT_TRUE(resumed(*view));
    EXPECT_FALSE(view->getNode("event_name")->isVisible());
    EXPECT_FALSE(NodeSearch::find<qz::DragonBonesNode>(*view->getNode("fight_layer")));
}

TEST_F(DungeonEventTest, TheNameUnderTheFigureIsTheRobbersOrTheFiguresOwn) {
    struct Case {
        Json record;
        const char* name;
    };
    // A robber goes by his roleName even though his figure has a name of its own. Without a
    // baseMercenaryId the event type's default figure is used, as for type 1, and an id with no
    // row leaves both the figure and the name out.
    const std::vector<Case> cases = {
        {{{"type", 4}, {"baseMercenaryId", 180151}, {"roleName", "X"}}, "X"},
        {{{"type", 1}}, "小乔"},
        {{{"type", 5}, {"baseMercenaryId", 180135}}, "商人"},
        {{{"type", 3}, {"baseMercenaryId", 999999}}, ""},  // no such figure: none stands, no name
    };
    qz::DungeonHooks::shared().eventLoad();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump());
        auto view = battle();
        raise(view, c.record);
        EXPECT_EQ(text(*view, "event_name"), c.name);
        EXPECT_EQ(static_cast<bool>(NodeSearch::find<qz::DragonBonesNode>(*view->getNode("fight_layer"))),
                  std::string(c.name) != "");
        // Ends the event by hand while its banner is still up, so the next case starts with
        // nothing pending.
        qz::DungeonEventView::resume();
    }
}

// The listener belongs to the application object and goes with it. A load that merely remembered
// having run once would bind nothing to the new object, and events would be lost.
TEST_F(DungeonEventTest, AfterTheApplicationObjectIsRenewedTheNextLoadListensAgain) {
    qz::DungeonHooks::shared().eventLoad();
    qz::App::unload();
    qz::App::load();
    clock.advance(1, 0.02);  // the new object's login scene has come
    qz::DungeonHooks::shared().eventLoad();
    auto view = battle();
    raise(view, DungeonEventFixture::record(5));
    EXPECT_TRUE(NodeSearch::inRunningScene<qz::EventTip>());
}

// --- the rob -------------------------------------------------------------------------------------

TEST_F(DungeonEventTest, ARobAttackReportsItsOutcomeOnceReplyAndReplayEndAreBothIn) {
    struct Case {
        const char* name;
        bool won;
        bool pushFirst;
        bool replayEndsFirst;
    };
    const std::vector<Case> cases = {
        {"won, reply then replay end", true, false, false},
        {"won, report pushed before the reply", true, true, false},
        {"won, replay skipped before the reply", true, false, true},
        {"lost", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        servlets.events.robWon = c.won;
        servlets.events.robPushFirst = c.pushFirst;
        auto view = meet(DungeonEventFixture::record(4));
        const auto rob = std::dynamic_pointer_cast<qz::RobEventOccur>(qz::DungeonEventView::window());
        ASSERT_TRUE(rob);
        EXPECT_EQ(text(*rob, "name"), "路人甲");
        EXPECT_EQ(text(*rob, "fight_num"), "12345");
        EXPECT_EQ(text(*rob, "money"), "20");
        clock.advance(1.2, 0.02);
        if (c.replayEndsFirst) {
            tap(rob->getNode("attack_btn"));
            // Raised right after the tap, with the request still unanswered. The window must
            // remember that the replay has ended, since no second "pvp_end" will come to open the
            // award.
            qz::app().emit("pvp_end");  // before the reply has come
            EXPECT_FALSE(NodeSearch::inRunningScene<qz::RobAwardView>());
            settle();
        } else {
            tap(rob->getNode("attack_btn"));
            settle();
            EXPECT_FALSE(view->getNode("pause_btn")->isVisible());
            EXPECT_FALSE(view->getNode("fight_layer")->isVisible());
            // The window is hidden and not removed, because it still has to handle the end of the
            // replay.
            EXPECT_FALSE(rob->getParent()->isVisible());  // out of the replay's way
            EXPECT_FALSE(NodeSearch::inRunningScene<qz::RobAwardView>());
            qz::app().emit("pvp_end");
            frame();
        }
        EXPECT_EQ(sent("INSTANCE.triggerEvent").back(), trigger(4, DungeonEventFixture::kRobberId, 0));
        const auto award = NodeSearch::inRunningScene<qz::RobAwardView>();
        // A defeat has nothing to confirm, so the fight goes on without a further tap.
        if (!c.won) {
            EXPECT_FALSE(award);
            EXPECT_TRUE(resumed(*view));
            continue;
        }
        ASSERT_TRUE(award);
        EXPECT_EQ(text(*award, "tip"), "你打败了玩家，得到了以下物品");
        EXPECT_EQ(text(*award, "silver"), "5000");  // the reply's award
        // The march stays stopped behind the award until it is confirmed.
        EXPECT_FALSE(resumed(*view));
        press(*award, "confirm_btn");
        EXPECT_TRUE(resumed(*view));
    }
}

// The two refusals end differently. A refused attack closes the event and resumes the fight, while
// a refused pay-off leaves the same window open so that the player can still choose, as the second
// press shows.
TEST_F(DungeonEventTest, ARefusedAttackGivesTheScreenBackAndARefusedPayOffKeepsTheWindow) {
    servlets.events.refuseNext("INSTANCE.triggerEvent", 2);
    auto view = meet(DungeonEventFixture::record(4));
    auto rob = std::dynamic_pointer_cast<qz::RobEventOccur>(qz::DungeonEventView::window());
    ASSERT_TRUE(rob);
    press(*rob, "attack_btn");
    EXPECT_TRUE(resumed(*view));
    EXPECT_FALSE(qz::DungeonEventView::window());

    servlets.events.payOffShort = true;
    view = meet(DungeonEventFixture::record(4));
    rob = std::dynamic_pointer_cast<qz::RobEventOccur>(qz::DungeonEventView::window());
    ASSERT_TRUE(rob);
    press(*rob, "give_money_btn");
    EXPECT_EQ(qz::DungeonEventView::window(), rob);
    EXPECT_FALSE(NodeSearch::inRunningScene<qz::RobAwardView>());

    servlets.events.payOffShort = false;
    press(*rob, "give_money_btn");
    EXPECT_EQ(sent("INSTANCE.triggerEvent").back(), trigger(4, -1, 0));
    const auto award = NodeSearch::inRunningScene<qz::RobAwardView>();
    ASSERT_TRUE(award);
    EXPECT_EQ(text(*award, "tip"), "你乖乖把金币交给玩家，得到了以下物品");
    EXPECT_EQ(text(*award, "silver"), "2000");  // the event_reward row
    EXPECT_EQ(award->timeline(), "CoinAndObject");
}

// The reward text is a list of id:count pairs joined by "#". Counts of id 1002 are added up as
// coins, so 100 and 50 show 150. Other ids are items, and a later one replaces an earlier one, so
// 110011 followed by 110013 shows 110013. The kinds found choose the timeline, and an empty text
// counts as coins only, with 0.
TEST_F(DungeonEventTest, RobRewardShowsTheCoinTotalAndTheLastItem) {
    struct Case {
        const char* reward;
        const char* timeline;
        const char* silver;
        int item;  // the id "reward" shows; 0 for none
    };
    const std::vector<Case> cases = {
        {"1002:100#1002:50", "OnlyCoin", "150", 0},
        {"110013:1", "OnlyObject", "0", 110013},
        {"1002:10#110011:1#110013:2", "CoinAndObject", "10", 110013},
        {"", "OnlyCoin", "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reward);
        auto view = qz::RobAwardView::createWithMask(Json{{"tip", "t"}, {"record", c.reward}});
        EXPECT_EQ(view->timeline(), c.timeline);
        EXPECT_EQ(text(*view, "silver"), c.silver);
        const auto item = view->getNode<qz::Article>("reward");
        ASSERT_TRUE(item);
        // The record is not an object when the reward holds no item, so that case is read as id 0.
        EXPECT_EQ(item->record.is_object() ? item->record.value("id", Json(0)) : Json(0), c.item);
        view->remove();
    }
}

// --- the quiz ------------------------------------------------------------------------------------

TEST_F(DungeonEventTest, QuizAnswersSwapPlacesAndTheRequestNamesThePlaceInTheRow) {
    for (const int tapped : {1, 2}) {
        SCOPED_TRACE(tapped);
        auto quiz = open<qz::QuestionEventOccur>({{"type", 2}, {"questionList", {{{"id", 3}}}}, {"rewardId", 1}}, {2});
        press(*quiz, "start_btn");
        EXPECT_EQ(text(*quiz, "question"), "1、甲和乙哪个在前（1/1）");
        EXPECT_EQ(text(*quiz, "answer_1"), "乙");
        EXPECT_EQ(text(*quiz, "answer_2"), "甲");
        press(*quiz, tapped == 1 ? "tap_1" : "tap_2");
        EXPECT_EQ(sent("INSTANCE.triggerEvent").back(), trigger(2, 3, tapped == 1 ? 2 : 1));
        // Both answers are closed after a tap on either, so a question cannot be answered twice.
        EXPECT_FALSE(quiz->getNode<platform::ControlButton>("tap_1")->isEnabled());
        quiz->remove();
    }
}

TEST_F(DungeonEventTest, QuizResultCountsTheRightAnswersAndShowsTheBonusOnlyForFullMarks) {
    struct Case {
        const char* name;
        std::vector<const char*> taps;  // the first answer always stands first
        bool buyAllAfter;
        const char* rate;
        bool full;
    };
    // The percentage is cut, not rounded: two right out of three is 66.67 and shows 66%. Buying
    // the answers gives full marks even after a wrong one.
    const std::vector<Case> cases = {
        {"right, wrong, right", {"tap_1", "tap_2", "tap_1"}, false, "66%", false},
        {"all right", {"tap_1", "tap_1", "tap_1"}, false, "100%", true},
        {"wrong, then every answer bought inside the second", {"tap_2"}, true, "100%", true},
    };
    giveGold(100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto quiz = open<qz::QuestionEventOccur>(DungeonEventFixture::record(2), {1, 1, 1});
        press(*quiz, "start_btn");
        // Four bytes, not characters: the digit takes one and the Chinese comma three in UTF-8.
        EXPECT_EQ(text(*quiz, "question").substr(0, 4), "1、");
        for (const char* tapped : c.taps) {
            clock.advance(0.2, 0.02);
            tap(quiz->getNode(tapped));
            settle();
            // The next question comes after a short delay, which is waited out here. The buying
            // case leaves it running, so the purchase falls inside the gap between two questions.
            if (!c.buyAllAfter) clock.advance(1, 0.02);
        }
        if (c.buyAllAfter) {
            EXPECT_TRUE(shownNode(*quiz, "lock"));
            tap(quiz->getNode("get_all_btn"));
            settle();
            EXPECT_EQ(sent("INSTANCE.triggerEvent").back(), trigger(2, -1, 0));
            // Long enough for the delayed question to have come if the purchase had not cancelled
            // it.
            clock.advance(1.5, 0.02);
            EXPECT_EQ(quiz->index(), 1);  // the pending next question did not come
        }
        EXPECT_EQ(quiz->stage(), qz::QuestionEventOccur::Stage::Result);
        EXPECT_EQ(text(*quiz, "rate"), c.rate);
        EXPECT_EQ(text(*quiz, "silver"), "150");
        EXPECT_EQ(shownNode(*quiz, "tip"), c.full);
        EXPECT_EQ(shownNode(*quiz, "award"), c.full);
        if (c.full) {
            EXPECT_EQ(quiz->getNode<qz::Article>("award")->record.value("id", Json()), 110013);
        }
        quiz->remove();
    }
}

// A question whose row is missing is logged and left out, which here leaves none. Nought out of
// nought must give 0% without a division by zero, and it does not count as full marks, so the
// bonus stays hidden.
TEST_F(DungeonEventTest, QuizWithoutQuestionsEndsAtOnceAtNoughtPercent) {
    auto quiz = open<qz::QuestionEventOccur>({{"type", 2}, {"questionList", {{{"id", 77}}}}, {"rewardId", 1}});
    press(*quiz, "start_btn");
    EXPECT_TRUE(console.contains("event_question 77 not found"));
    EXPECT_EQ(quiz->stage(), qz::QuestionEventOccur::Stage::Result);
    EXPECT_EQ(text(*quiz, "rate"), "0%");
    EXPECT_FALSE(shownNode(*quiz, "tip"));
    EXPECT_FALSE(shownNode(*quiz, "award"));
    EXPECT_TRUE(sent("INSTANCE.triggerEvent").empty());
}

// --- the thief -----------------------------------------------------------------------------------

TEST_F(DungeonEventTest, ThiefHitsCatchCoinsChangeFacesAndStopAtTheMaximum) {
    // The count starts at 1 and each hit adds one draw: 1 + 10 = 11, + 20 = 31, + 9000 = 9031, +
    // 9000 = 18031. The last draw would make 48031 and is cut to the maximum of 20000.
    auto thief = open<qz::ThiefEventOccur>(DungeonEventFixture::record(5), {10, 20, 9000, 9000, 30000});
    press(*thief, "catch_btn");
    EXPECT_EQ(thief->caught(), 1);
    const auto hit = [&] {
        tap(thief->getNode("touchLayer"));
        return thief->caught();
    };
    EXPECT_EQ(hit(), 11);
    EXPECT_EQ(hit(), 31);
    EXPECT_EQ(text(*thief, "silver"), "31");
    EXPECT_EQ(hit(), 9031);
    const auto face = thief->getNode<platform::Sprite>("face_sp");
    EXPECT_NE(face->getTexture()->key().find("xingfen"), std::string::npos);
    // The markers on the bar go out as the count passes them: at 9031 the second is gone and the
    // third still shows, at 18031 the third is gone too.
    EXPECT_FALSE(shownNode(*thief, "face_2"));
    EXPECT_TRUE(shownNode(*thief, "face_3"));
    EXPECT_EQ(hit(), 18031);
    EXPECT_NE(face->getTexture()->key().find("gaochao"), std::string::npos);
    EXPECT_FALSE(shownNode(*thief, "face_3"));
    EXPECT_EQ(hit(), 20000);
    EXPECT_TRUE(shownNode(*thief, "light_sp"));
    EXPECT_DOUBLE_EQ(thief->bar()->getPercentage(), 100);
    EXPECT_EQ(thief->stage(), qz::ThiefEventOccur::Stage::Playing);  // still runs to the end

    clock.advance(15, 0.1);
    settle();
    // One request for the whole round, sent when the time runs out and not when the maximum is
    // reached.
    EXPECT_EQ(sent("INSTANCE.triggerEvent"), std::vector<Json>{trigger(5, 0, 20000)});
    EXPECT_EQ(thief->stage(), qz::ThiefEventOccur::Stage::Result);
    EXPECT_EQ(text(*thief, "silver"), "20000");
    EXPECT_EQ(text(*thief, "time"), "0");
}

TEST_F(DungeonEventTest, ThiefTimeWithTheLeaveConfirmOpenIsNotCounted) {
    auto thief = open<qz::ThiefEventOccur>(DungeonEventFixture::record(5));
    press(*thief, "catch_btn");  // 15 s from here, less the press's settling
    // press() ends with 0.1 s of settling after the tap, so the round began about that long ago.
    const double started = clock.nowSeconds() - 0.1;
    tap(thief->getNode("close_btn"));
    EXPECT_TRUE(thief->paused());
    clock.advance(10, 0.1);
    const auto tip = NodeSearch::inRunningScene<qz::YesOrNoTip>();
    ASSERT_TRUE(tip);
    tap(tip->getNode("cancel_btn"));
    EXPECT_FALSE(thief->paused());
    // Stops 1.5 s short of the moved deadline, which is 15 s of play plus the 10 s spent in the
    // confirm. Had the pause been counted, the round would have ended long before this and a
    // request would be there. The next 2.5 s go 1 s past the deadline, and the catch sent is the
    // starting 1.
    clock.advance(started + 15 + 10 - 1.5 - clock.nowSeconds(), 0.1);
    EXPECT_TRUE(sent("INSTANCE.triggerEvent").empty());
    clock.advance(2.5, 0.1);
    settle();
    EXPECT_EQ(sent("INSTANCE.triggerEvent"), std::vector<Json>{trigger(5, 0, 1)});
}

// Buying the full catch ends the hitting at once. The single request is the purchase with id -1,
// and the round's own time running out must not send a second one, or the player would be rewarded
// twice.
TEST_F(DungeonEventTest, ThiefFullCatchBoughtMidGameAsksForOnePrizeAndClimbsTheFaces) {
    giveGold(100);
    auto thief = open<qz::ThiefEventOccur>(DungeonEventFixture::record(5), {12000});
    press(*thief, "catch_btn");
    tap(thief->getNode("touchLayer"));
    EXPECT_EQ(thief->caught(), 12001);
    press(*thief, "get_btn");
    tap(thief->getNode("touchLayer"));  // no more hits
    clock.advance(20, 0.1);
    settle();
    EXPECT_EQ(sent("INSTANCE.triggerEvent"), std::vector<Json>{trigger(5, -1, 0)});
    // The purchase changes what is shown, not the tally: 1 + 12000 hit by hand stays as it was
    // while the label climbs to 20000.
    EXPECT_EQ(thief->caught(), 12001);
    EXPECT_EQ(text(*thief, "silver"), "20000");
    const auto face = thief->getNode<platform::Sprite>("face_sp");
    EXPECT_DOUBLE_EQ(face->getPositionY(), thief->getNode("face_box")->getContentSize().height);
    EXPECT_NE(face->getTexture()->key().find("gaochao"), std::string::npos);
    EXPECT_FALSE(shownNode(*thief, "face_3"));
    EXPECT_DOUBLE_EQ(thief->bar()->getPercentage(), 100);
}

TEST_F(DungeonEventTest, UnreadableSettingsAreLoggedAndPlayNothingOrGainNothing) {
    struct Case {
        const char* icon;
        const char* thief;
        bool plays;
        double caughtAfterAHit;
    };
    // The first row is the readable one: with no draws queued a hit adds the lower bound, so 1 +
    // 10 = 11. A range with its ends reversed is refused just like a word, and the hit then adds
    // nothing.
    const std::vector<Case> cases = {
        {"event_icon:4", "10:20", true, 11},
        {"event_icon", "20:10", false, 1},
        {"event_icon:x", "many", false, 1},
    };
    // The configuration is shared by the whole program, so the originals are kept here and put
    // back after the loop.
    const Json system = qz::App::system_config();
    const Json points = qz::App::points_config();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        // Starts from the original each time, so one case's settings do not carry over into the
        // next.
        Json changed = system;
        changed["EVENT_ICON_VFX"] = c.icon;
        changed["INSTANCE_THIEF_REWARD"] = c.thief;
        qz::App::setConfig(changed, points);
        console.clear();
        auto quiz = open<qz::QuestionEventOccur>(DungeonEventFixture::record(2));
        const auto effect = quiz->getNode("effect")->getChildByName("icon_vfx");
        EXPECT_EQ(effect && effect->getNumberOfRunningActions() > 0, c.plays);
        EXPECT_EQ(console.contains("EVENT_ICON_VFX is not"), !c.plays);
        auto thief = open<qz::ThiefEventOccur>(DungeonEventFixture::record(5));
        press(*thief, "catch_btn");
        tap(thief->getNode("touchLayer"));
        EXPECT_EQ(thief->caught(), c.caughtAfterAHit);
        EXPECT_EQ(console.contains("INSTANCE_THIEF_REWARD is not"), c.caughtAfterAHit == 1);
        quiz->remove();
        thief->remove();
    }
    qz::App::setConfig(system, points);
}

// --- lucky boxes, exchange, leaving ----------------------------------------------------------------

TEST_F(DungeonEventTest, LuckyBoxesShowTheWonPrizeInThePickedBoxAndTheOthersInOrder) {
    auto lucky = open<qz::LuckyEventOccur>(DungeonEventFixture::record(1));
    press(*lucky, "draw_btn");
    ASSERT_EQ(lucky->offered().size(), 3u);
    // The second tap comes before the reply to the first, when a second draw could still be sent.
    tap(lucky->getNode("box_2"));
    tap(lucky->getNode("box_1"));  // one pick only
    settle();
    EXPECT_EQ(sent("INSTANCE.extractReward").size(), 1u);
    EXPECT_EQ(lucky->shownIn(2), 13);
    EXPECT_EQ(lucky->shownIn(1), 11);
    EXPECT_EQ(lucky->shownIn(3), 12);
    EXPECT_NE(lucky->getNode<platform::Sprite>("box_2")->getTexture()->key().find("turntable_giftbox_b"),
              std::string::npos);
    clock.advance(1, 0.02);
    // The reward icon holds the item's own id, 1001, which differs from the prize id 13 that
    // shownIn() gives.
    EXPECT_EQ(lucky->getNode<qz::Article>("reward")->record.value("id", Json()), 1001);
}

TEST_F(DungeonEventTest, LuckyBoxesSkipAMissingRowAndAnUnofferedPrizeLeavesThePickedBoxEmpty) {
    // The server answers with a prize that is not among the boxes. The picked box then stays
    // empty, and no other prize is shown there as if it had been won. The row without data is
    // passed over, so 11 and 13 close up into boxes 2 and 3.
    servlets.events.luckyRewardId = 99;
    auto lucky = open<qz::LuckyEventOccur>({{"type", 1}, {"rewardList", {{{"id", 11}}, {{"id", 404}}, {{"id", 13}}}}});
    press(*lucky, "draw_btn");
    EXPECT_TRUE(console.contains("cannot find id : 404"));
    ASSERT_EQ(lucky->offered().size(), 2u);
    tap(lucky->getNode("box_1"));
    settle();
    EXPECT_TRUE(lucky->shownIn(1).is_null());
    EXPECT_EQ(lucky->shownIn(2), 11);
    EXPECT_EQ(lucky->shownIn(3), 13);
}

TEST_F(DungeonEventTest, ExchangeSendsAtOnceWithTheItemHeldElseAsksFirstAndAGoldShortageSendsNothing) {
    auto exchange = open<qz::ExchangeEventOccur>(DungeonEventFixture::record(3));
    EXPECT_EQ(text(*exchange, "money"), "50");
    press(*exchange, "give_money_btn");  // no gold
    const auto shortfall = NodeSearch::inRunningScene<qz::DialogView>();
    ASSERT_TRUE(shortfall);
    // The shortage is found on the client, before a request is made.
    EXPECT_TRUE(sent("INSTANCE.triggerEvent").empty());
    shortfall->remove();

    press(*exchange, "exchange_btn");  // the fixture's bag lacks the asked item
    const auto tip = NodeSearch::inRunningScene<qz::YesOrNoTip>();
    ASSERT_TRUE(tip);
    // Position 0 means that the text begins with these words; what follows them is left open.
    EXPECT_EQ(text(*tip, "tip").find("你没有强攻旗，是否花费50金币"), 0u);
    EXPECT_TRUE(sent("INSTANCE.triggerEvent").empty());
    press(*tip, "confirm_btn");
    EXPECT_EQ(sent("INSTANCE.triggerEvent"), std::vector<Json>{trigger(3, 0, 0)});
    EXPECT_EQ(exchange->getNode<qz::Article>("reward")->record.value("id", Json()), 110013);
    exchange->remove();

    // With the asked item in the bag (whatever its count) nothing is asked.
    qz::NatureModels::refresh(Json::array({{{"id", 1}, {"baseOutfit.id", 110011}, {"lapNum", 1}}}));
    exchange = open<qz::ExchangeEventOccur>(DungeonEventFixture::record(3));
    press(*exchange, "exchange_btn");
    // The count includes the exchange confirmed earlier in this test, so 2 means that this press
    // sent exactly one.
    EXPECT_EQ(sent("INSTANCE.triggerEvent").size(), 2u);
    EXPECT_FALSE(NodeSearch::inRunningScene<qz::YesOrNoTip>());
}

// With no row there are no terms to show, so both ways to trade are hidden. Passing by needs no
// confirm and sends nothing, which keeps missing data from trapping the player in a stopped fight.
TEST_F(DungeonEventTest, AnExchangeWithoutItsRowOffersNothingAndStillLetsThePlayerLeave) {
    auto view = meet({{"type", 3}, {"exchangeId", 404}});
    const auto exchange = std::dynamic_pointer_cast<qz::ExchangeEventOccur>(qz::DungeonEventView::window());
    ASSERT_TRUE(exchange);
    EXPECT_TRUE(console.contains("event_exchange 404 not found"));
    EXPECT_TRUE(exchange->offer().empty());
    EXPECT_FALSE(shownNode(*exchange, "exchange_btn"));
    EXPECT_FALSE(shownNode(*exchange, "give_money_btn"));
    press(*exchange, "pass_by_btn");
    EXPECT_TRUE(resumed(*view));
    EXPECT_TRUE(sent("INSTANCE.triggerEvent").empty());
}

TEST_F(DungeonEventTest, LeavingAfterTheConfirmResumesTheFight) {
    auto view = meet(DungeonEventFixture::record(1));
    const auto lucky = std::dynamic_pointer_cast<qz::LuckyEventOccur>(qz::DungeonEventView::window());
    ASSERT_TRUE(lucky);
    press(*lucky, "close_btn");
    const auto tip = NodeSearch::inRunningScene<qz::YesOrNoTip>();
    ASSERT_TRUE(tip);
    EXPECT_EQ(text(*tip, "tip"), "中途结束事件将无法获得奖励，确定退出吗");
    // The confirm lies over the event, and the fight stays stopped until the player really agrees
    // to leave.
    EXPECT_FALSE(resumed(*view));
    press(*tip, "confirm_btn");
    EXPECT_TRUE(resumed(*view));
}

}  // namespace
