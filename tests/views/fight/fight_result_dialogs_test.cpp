/*
 * These tests open the win and lose dialogs directly, without a battle behind them, and read their
 * labels, bars, stars and prizes. The options passed to `createView` stand for the server's reply,
 * while the level and experience come from the current role, which a test sets before it opens a
 * dialog. The app events raised by the dialogs are collected in `heard`, in order. The prizes come
 * in one by one, so their checks depend on the clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/Common.h"
#include "lib/App.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "support/NodeSearch.h"
#include "views/common/StarRating.h"
#include "views/fight/FightLose.h"
#include "views/fight/FightWin.h"
#include "views/fight/StrengthStars.h"
#include "views/fight/WiredFightTest.h"

namespace {

using qz::FightLose;
using qz::FightWin;
using qz::Json;

// The constructor drops what the base fixture's setup has sent, so requests seen later belong to
// the dialogs. Its listeners capture `this` and are unbound in the destructor, because the app
// outlives the fixture.
class FightResultDialogsTest : public qz::fight::test::WiredFightTest {
protected:
    FightResultDialogsTest() {
        session.sent.clear();
        for (const char* name : {"win_a_fight", "viewGuards", "viewEquips", "viewDestiny", "viewTreasures"})
            qz::app().bind(name, [this, name] { heard.push_back(name); });
    }
    ~FightResultDialogsTest() override {
        qz::app().unbind("win_a_fight viewGuards viewEquips viewDestiny viewTreasures");
    }
    static void role(const Json& fields) {
        const auto current = qz::RoleModels::curRole();
        for (auto& [k, v] : fields.items()) current->set(k, v);
        current->save();
    }
    // An award of `count` equipment pieces and some currency, as the level record parses it.
    static Json award(int count) {
        std::string text = "1002:600#1003:10";
        for (int i = 0; i < count; ++i) text += "#230001:" + std::to_string(i + 1);
        return qz::common::parseReward(text);
    }
    static std::string text(const qz::CCBLayer& view, const std::string& outlet) {
        return view.getNode<platform::Label>(outlet)->getString();
    }
    void press(const qz::CCBLayer& layer, const std::string& outlet) {
        auto node = layer.getNode(outlet);
        ASSERT_TRUE(node) << outlet;
        finger.tap(node->convertToWorldSpace({node->getContentSize().width / 2, node->getContentSize().height / 2}));
        clock.advance(1.0 / 60);
    }
    // Counts the visible prize places; each `isVisible` adds 0 or 1. A prize that has not dropped
    // in yet is still hidden.
    static int shown(const FightWin& win) {
        int n = 0;
        for (int i = 1; i <= FightWin::kMaxItems; ++i) n += win.getNode("reward" + std::to_string(i))->isVisible();
        return n;
    }

    std::vector<std::string> heard;
    platform::TouchInjector finger;
};

TEST_F(FightResultDialogsTest, FightWinShowsTheAwardAndDropsThePrizesInAfterTheTitle) {
    auto win = FightWin::createView({{"award_info", award(5)}, {"fightCount", 3}});
    EXPECT_EQ(heard, std::vector<std::string>{"win_a_fight"});
    EXPECT_EQ(text(*win, "coin_text"), "600");
    EXPECT_EQ(text(*win, "lv_text"), "Lv.12");
    ASSERT_EQ(win->rewards.size(), 5u);
    EXPECT_EQ(shown(*win), 0);
    // The title settles at 0.4 s; the k-th prize shows 0.2 (k - 1) s later.
    clock.advance(0.4 + 0.79);
    EXPECT_EQ(shown(*win), 4);
    clock.advance(0.02);
    EXPECT_EQ(shown(*win), 5);
    // Leaves the last prize time to finish its drop, after which it stands at its full scale.
    clock.advance(0.3);
    EXPECT_DOUBLE_EQ(win->rewards.back()->getScaleX(), 1);
    EXPECT_TRUE(win->getNode("again_btn")->isVisible());

    std::vector<std::string> events;
    // One handler listens to both `close` and `again`, so a single entry shows that the button
    // raises one of them and not both.
    win->bind("close again", [&](qz::BaseClass&, const qz::Args&) { events.push_back("chosen"); });
    press(*win, "again_btn");
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(testsupport::NodeSearch::inRunningScene<FightWin>());

    // Twelve pieces are more than the dialog has places for, so the surplus must not show or break
    // the layout.
    auto many = FightWin::createView({{"award_info", award(12)}, {"no_again", true}});
    clock.advance(3);
    EXPECT_EQ(shown(*many), 9) << "at most nine prizes";
    EXPECT_FALSE(many->getNode("again_btn")->isVisible());
    EXPECT_EQ(heard, (std::vector<std::string>{"win_a_fight", "win_a_fight"}));

    // No award at all: zeros and no prizes.
    auto bare = FightWin::createView(Json::object());
    clock.advance(3);
    EXPECT_EQ(text(*bare, "coin_text"), "0");
    EXPECT_EQ(text(*bare, "lingqi_text"), "0");
    EXPECT_EQ(text(*bare, "exp_text"), "0");
    EXPECT_EQ(shown(*bare), 0);
}

// The share is taken between the end of the level before and the end of this one: at level 3 with
// 640 it is (640 - 400) / (880 - 400) = 0.5. Level 1 counts from 0, so 36 / 120 = 0.3. Values
// outside the level are held at 0 or 1, and a level without a row gives a full bar.
TEST_F(FightResultDialogsTest, TheExperienceBarFillsTheLevelsShareHeldInTheBar) {
    // The shipped `role` rows: level 1 ends at 120, level 2 at 400, level 3 at 880.
    struct Case {
        double level, exp, ratio;
    };
    for (const Case& c : {Case{1, 36, 0.3}, Case{3, 640, 0.5}, Case{3, 100, 0}, Case{3, 2000, 1}, Case{9999, 5, 1}}) {
        EXPECT_DOUBLE_EQ(FightWin::expRatio(c.level, c.exp), c.ratio) << "level " << c.level << " exp " << c.exp;
    }
    role({{"level", 3}, {"exp", 640}});
    auto win = FightWin::createView(Json::object());
    // The bar is filled by its width against the background's, so its height must stay as it was.
    EXPECT_DOUBLE_EQ(win->getNode("exp_bar")->getContentSize().width,
                     0.5 * win->getNode("exp_bar_bg")->getContentSize().width);
    EXPECT_DOUBLE_EQ(win->getNode("exp_bar")->getContentSize().height, 20);
}

// 14 and 15 are the two sides of the opening level. The list is cleared for each, and the
// emptiness check comes first because `back` on an empty vector is undefined.
TEST_F(FightResultDialogsTest, FightWinRequestsTheDestinyOnceItIsOpen) {
    for (const auto& [level, asked] : {std::pair{14, false}, std::pair{15, true}}) {
        session.sent.clear();
        role({{"level", level}});
        FightWin::createView(Json::object());
        EXPECT_EQ(!session.sent.empty() && session.sent.back().service == "MERCENARY.openDestiny", asked) << level;
    }
}

// The dialog's own `close` and the app's event go into the same list, which makes their order
// visible. If the screen opened first, the dialog would still be up over it.
TEST_F(FightResultDialogsTest, AFightLoseShortcutClosesTheDialogBeforeItsScreenOpens) {
    const std::pair<const char*, const char*> shortcuts[] = {{"guard_sp", "viewGuards"},
                                                             {"equip_sp", "viewEquips"},
                                                             {"destiny_sp", "viewDestiny"},
                                                             {"treasure_sp", "viewTreasures"}};
    for (const auto& [outlet, appEvent] : shortcuts) {
        heard.clear();
        auto lose = FightLose::createView(Json::object());
        lose->bind("close", [this] { heard.push_back("close"); });
        press(*lose, outlet);
        EXPECT_EQ(heard, (std::vector<std::string>{"close", appEvent}));
        EXPECT_FALSE(testsupport::NodeSearch::inRunningScene<FightLose>());
    }
    auto lose = FightLose::createView({{"no_again", true}});
    EXPECT_FALSE(lose->getNode("again_btn")->isVisible());
    EXPECT_TRUE(lose->getNode("confirm_btn")->isVisible());
}

TEST_F(FightResultDialogsTest, FightLoseLightsAStarPerFifthOfEachStrengthRatio) {
    // The ratio times 5 is rounded down and held between 0 and 5: 0.39 gives 1.95 and so 1 star,
    // 1.3 stays at 5, and -1 gives none.
    for (const auto& [ratio, stars] : {std::pair{0.39, 1}, std::pair{1.0, 5}, std::pair{1.3, 5}, std::pair{-1.0, 0}})
        EXPECT_EQ(qz::StrengthStars::count(ratio), stars) << ratio;

    // One guard on the line-up is enough to give strengths. They are recalculated before being
    // read, and the dialog then has to show the same four values.
    qz::GuardModels::create({{"id", 1}, {"baseMercenary.id", 180101}, {"level", 10}, {"status", 1}});
    qz::GuardModels::reCalcAll();
    const std::vector<double> strength = qz::GuardModels::getGeneralStrength();
    ASSERT_EQ(strength.size(), 4u);
    auto lose = FightLose::createView(Json::object());
    for (int i = 1; i <= 4; ++i) {
        const auto rating = lose->getNode<qz::StarRating>("stars" + std::to_string(i));
        int lit = 0;
        // A slot and the star inside it are separate nodes: the slot stays visible as the empty
        // place, and the star's visibility tells whether it is lit.
        for (const auto& slot : rating->slots()) {
            EXPECT_TRUE(slot->isVisible()) << "the empty places stay";
            lit += qz::StarRating::starOf(*slot)->isVisible();
        }
        EXPECT_EQ(lit, qz::StrengthStars::count(strength[i - 1])) << "rating " << i;
    }
}

}  // namespace
