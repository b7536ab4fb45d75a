/*
 * Opens the result dialog of an arena or loot fight from JSON, taps its buttons at their real
 * screen positions, and compares what the dialog announces with an ordered list of events. Screen
 * requests raised on the app and the dialog's own "close" go into that same list, so the order
 * between them can be checked as well. Challenging again leads to a shield over the city, which is
 * armed first, laid when the main scene is entered, and lifted by its exit, a refused challenge or
 * a timeout. The shield's state is static, so it is reset after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "models/ArenaModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "views/ZOrderConfig.h"
#include "views/common/StarRating.h"
#include "views/common/TurnTable.h"
#include "views/fight/PVPResult.h"
#include "views/fight/ShieldLayer.h"
#include "views/fight/StrengthStars.h"
#include "views/fight/WiredFightTest.h"

namespace {

using qz::Json;
using qz::PVPResult;
using qz::ShieldLayer;

// Fixture with builders for win and loss options, tap helpers, and readers that turn a widget's
// state into a string.
class PVPResultTest : public qz::fight::test::WiredFightTest {
protected:
    PVPResultTest() {
        for (const char* e : {"viewGuards", "viewEquips", "viewDestiny", "viewTreasures", "viewTeam"}) {
            const std::string name = e;
            // Each request is stored as its name followed by its arguments as JSON, for example
            // "viewTeam 123 false". The name is copied into the handler because the loop variable
            // is gone by the time the event fires.
            qz::app().bind(name, [this, name](const qz::Args& a) {
                std::string line = name;
                for (std::size_t i = 0; i < a.size(); ++i) line += " " + qz::arg<Json>(a, i).dump();
                heard.push_back(line);
            });
        }
    }
    // An armed or laid shield would otherwise outlive its test and show up in the next one.
    ~PVPResultTest() override { ShieldLayer::reset(); }

    std::shared_ptr<PVPResult> open(const Json& options) {
        auto view = PVPResult::createView(options);
        // A close without arguments is stored as "close", one with an argument as "close true";
        // that is how confirming is told from challenging again. The half second afterwards lets
        // the dialog finish opening before it is tapped.
        view->bind("close", [this](const qz::Args& a) {
            heard.push_back(a.empty() ? "close" : "close " + qz::arg<Json>(a, 0).dump());
        });
        clock.advance(0.5, 1.0 / 60);
        return view;
    }
    static Json win(const std::string& type, const Json& extra = Json::object()) {
        Json info = {{"rival", 77}, {"win", true}, {"award", {{"coin", 300}, {"exp", 40}, {"prestige", 12}}}};
        // The extra keys are merged over the basic info, replacing entries of the same name, while
        // the lottery is added outside the info. A test for a win without chests only has to erase
        // that one key.
        info.update(extra);
        Json options = {{"type", type}, {"info", info}};
        options["lottery"] = {{"cellDatas", Json::array({{{"id", 1002}, {"count", 500}},
                                                         {{"id", 110011}, {"count", 2}},
                                                         {{"id", 1002}, {"count", 500}}})},
                              {"drawnIdx", 2}};
        return options;
    }
    static Json loss(const std::string& type, const Json& rival) {
        return {{"type", type},
                {"info", {{"rival", rival}, {"win", false}, {"award", {{"coin", 10}, {"prestige", 3}}}}}};
    }
    // Taps the middle of the node, converted to world coordinates, so the touch goes through
    // normal hit testing and can be blocked by whatever lies above. The failed ASSERT leaves only
    // this helper, not the test that called it.
    void tap(const qz::CCBLayer& view, const std::string& outlet) {
        const auto node = view.getNode(outlet);
        ASSERT_TRUE(node) << outlet;
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.1, 1.0 / 60);
    }
    void tapChest(const PVPResult& view, int i) {
        // The turntable is a layer with outlets of its own, so a chest is looked up in it and not
        // in the dialog.
        tap(*view.getNode<qz::TurnTable>("turntable"), "chest_sp_" + std::to_string(i));
    }
    static std::string text(const qz::CCBLayer& v, const std::string& outlet) {
        return v.getNode<platform::Label>(outlet)->getString();
    }
    static std::shared_ptr<platform::ControlButton> button(const qz::CCBLayer& v, const std::string& outlet) {
        return v.getNode<platform::ControlButton>(outlet);
    }
    // Visibility comes first, so a hidden sprite reads as "hidden" whatever it holds. A sprite
    // without a texture gives the name of the picture it could not load, which keeps the
    // comparison useful when image files are absent.
    static std::string image(const qz::CCBLayer& v, const std::string& outlet) {
        const auto sprite = v.getNode<platform::Sprite>(outlet);
        if (!sprite->isVisible()) return "hidden";
        return sprite->getTexture() ? sprite->getTexture()->key() : sprite->getMissingName();
    }
    static void setPower(double power) {
        auto role = qz::RoleModels::curRole();
        role->set("power", power);
        role->save();
    }

    platform::TouchInjector finger{platform::Director::shared().eventDispatcher()};
    std::vector<std::string> heard;
};

TEST_F(PVPResultTest, ArenaAndLootWinsShowTheirResultAndHoldConfirmUntilTheChestIsOpen) {
    struct Case {
        const char* name;
        Json options;
        std::string ranking, infoImage, infoText;
        bool againVisible;
    };
    // A better rank (57 after 60) or a won fragment shows its text and hides the again button. An
    // unchanged rank or a missing fragment shows a picture in place of the text and offers another
    // try.
    const Case cases[] = {
        {"better rank", win("arena", {{"challenge", {{"ranking", 57}, {"prevRanking", 60}}}}), "57", "hidden", "",
         false},
        {"same rank", win("arena", {{"challenge", {{"ranking", 60}, {"prevRanking", 60}}}}), "",
         PVPResult::kRankUnchanged, "", true},
        {"fragment", win("loot", {{"fragmentItem", {{"id", 110013}, {"name", "残片"}, {"quality", 3}}}}), "", "hidden",
         "残片", false},
        {"no fragment", win("loot"), "", PVPResult::kNoFragment, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        auto v = open(c.options);
        EXPECT_EQ(text(*v, "coin_txt"), "300");
        EXPECT_EQ(text(*v, "exp_txt"), "40");
        // The case name chooses the checks: names containing "rank" are arena wins with ranking
        // and prestige, the others are loot wins with an info text.
        if (std::string(c.name).find("rank") != std::string::npos) {
            EXPECT_EQ(text(*v, "ranking_txt"), c.ranking);
            EXPECT_EQ(text(*v, "prestige_txt"), "12");
        } else {
            EXPECT_EQ(text(*v, "info_txt"), c.infoText);
        }
        EXPECT_EQ(image(*v, "info_sp"), c.infoImage);
        EXPECT_TRUE(v->getNode("turntable")->isVisible());
        EXPECT_EQ(button(*v, "again_btn")->isVisible(), c.againVisible);
        EXPECT_FALSE(button(*v, "again_btn")->isEnabled());

        // The tap arrives but must do nothing: no event, and the dialog stays in the scene.
        // Otherwise a player could leave without taking the drawn prize.
        tap(*v, "confirm_btn");  // no chest picked yet
        EXPECT_TRUE(heard.empty());
        EXPECT_TRUE(v->getParent());

        tapChest(*v, 1);
        // The chest needs time to open before the buttons are released. Only the enabled state
        // changes then; whether the again button is visible was settled at the start.
        clock.advance(1, 1.0 / 60);
        EXPECT_TRUE(button(*v, "confirm_btn")->isEnabled());
        EXPECT_EQ(button(*v, "again_btn")->isVisible(), c.againVisible);
        EXPECT_TRUE(button(*v, "again_btn")->isEnabled());
        tapChest(*v, 3);  // no second pick
        clock.advance(1, 1.0 / 60);
        EXPECT_EQ(image(*v->getNode<qz::TurnTable>("turntable"), "chest_sp_3"), qz::TurnTable::kOpenedChest);

        tap(*v, "confirm_btn");
        EXPECT_EQ(heard, (std::vector<std::string>{"close"}));
        EXPECT_FALSE(v->getParent());
    }
}

TEST_F(PVPResultTest, AWinWithoutALotteryShowsNoChestAndConfirmsAtOnce) {
    Json options = win("arena", {{"challenge", {{"ranking", 60}, {"prevRanking", 60}}}});
    // Without this key there is no chest to wait for, so the confirm button must not start out
    // locked.
    options.erase("lottery");
    auto v = open(options);
    EXPECT_FALSE(v->getNode("turntable")->isVisible());
    EXPECT_TRUE(button(*v, "confirm_btn")->isEnabled());
    tap(*v, "confirm_btn");
    EXPECT_EQ(heard, (std::vector<std::string>{"close"}));
}

TEST_F(PVPResultTest, ALossShowsTheStrengthStarsTheRivalsLineUpAndTheShortcuts) {
    // The ratio is multiplied by five, rounded down and capped at five: 0.39 gives 1.95 and so 1
    // star, 1.3 would give 6.5 but stays at 5.
    EXPECT_EQ(qz::StrengthStars::count(0.39), 1);
    EXPECT_EQ(qz::StrengthStars::count(1.0), 5);
    EXPECT_EQ(qz::StrengthStars::count(1.3), 5);
    EXPECT_EQ(qz::StrengthStars::count(0), 0);

    struct Case {
        Json rival;
        std::vector<std::string> lineUp;
    };
    // Rival 0 asks for the line-up with the flag true, a positive id with false, and -1 asks for
    // nothing at all.
    const Case cases[] = {{0, {"viewTeam 0 true"}}, {123, {"viewTeam 123 false"}}, {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rival.dump());
        heard.clear();
        auto v = open(loss("arena", c.rival));
        EXPECT_EQ(text(*v, "prestige_txt"), "3");
        EXPECT_FALSE(v->getNode("turntable")->isVisible());
        EXPECT_TRUE(button(*v, "confirm_btn")->isEnabled());
        EXPECT_TRUE(button(*v, "again_btn")->isEnabled());
        // The expected stars come from the same model data that the dialog reads, so the check
        // does not depend on fixed role values. Outlets count from 1 and the ratios from 0, hence
        // the i - 1.
        const auto ratios = qz::GuardModels::getGeneralStrength();
        for (int i = 1; i <= 4; ++i) {
            auto stars = v->getNode<qz::StarRating>("stars" + std::to_string(i));
            ASSERT_TRUE(stars && stars->isVisible());
            int lit = 0;
            for (const auto& slot : stars->slots()) {
                EXPECT_TRUE(slot->isVisible());  // the empty places stay
                lit += qz::StarRating::starOf(*slot)->isVisible();
            }
            EXPECT_EQ(lit, qz::StrengthStars::count(ratios[i - 1])) << i;
        }
        tap(*v, "align_btn");
        EXPECT_EQ(heard, c.lineUp);
        // Viewing the line-up does not close the dialog, so it is taken away by hand before the
        // next case opens another.
        v->removeFromParent();
    }

    // A shortcut closes the dialog before its screen is asked for.
    const char* shortcuts[][2] = {{"guard_sp", "viewGuards"},
                                  {"equip_sp", "viewEquips"},
                                  {"destiny_sp", "viewDestiny"},
                                  {"treasure_sp", "viewTreasures"}};
    for (const auto& s : shortcuts) {
        heard.clear();
        auto v = open(loss("loot", 5));
        EXPECT_EQ(text(*v, "info_txt"), "");
        tap(*v, s[0]);
        // Order matters in this comparison: "close" has to come before the screen request.
        EXPECT_EQ(heard, (std::vector<std::string>{"close", s[1]}));
        EXPECT_FALSE(v->getParent());
    }
}

TEST_F(PVPResultTest, AgainChecksTheEnduranceThenShieldsTheCityFromItsNextEntryToItsExit) {
    // The price is read from the configuration, so the test holds when it is retuned. One point
    // less must be refused and exactly the price must be enough.
    const double cost = qz::GameConfig::shared().number("SYS_ARENA_ENERGY");
    setPower(cost - 1);
    auto v = open(loss("arena", 9));
    tap(*v, "again_btn");
    EXPECT_TRUE(heard.empty());  // the endurance offer first
    EXPECT_TRUE(v->getParent());
    v->removeFromParent();

    setPower(cost);
    heard.clear();
    v = open(loss("arena", 9));
    tap(*v, "again_btn");
    // The argument true marks a close that leads to another challenge. At this point the shield is
    // only armed.
    EXPECT_EQ(heard, (std::vector<std::string>{"close true"}));
    EXPECT_FALSE(v->getParent());
    EXPECT_EQ(ShieldLayer::laid(), nullptr);  // not before the city is entered again

    qz::app().trigger("MainScene_enter");
    platform::Node* shield = ShieldLayer::laid();
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(shield->getLocalZOrder(), qz::ZOrderConfig::ShieldLayer);
    // It swallows taps: a button under it hears nothing.
    auto below = PVPResult::createView(loss("arena", 9));
    // This dialog is placed directly under the shield and has its own close handler, so a tap that
    // got through would leave a visible entry. It is built without open, which would record a
    // plain "close".
    below->setLocalZOrder(qz::ZOrderConfig::ShieldLayer - 1);
    below->bind("close", [this] { heard.push_back("tapped through"); });
    clock.advance(0.5, 1.0 / 60);
    heard.clear();
    tap(*below, "confirm_btn");
    EXPECT_TRUE(heard.empty());
    below->removeFromParent();

    // Leaving the scene lifts the shield and uses up the arming, so the second entry finds nothing
    // to lay. The pointer taken above must not be used past this point, hence the fresh call to
    // laid.
    qz::app().trigger("MainScene_exit");
    EXPECT_EQ(ShieldLayer::laid(), nullptr);
    qz::app().trigger("MainScene_enter");  // once only
    EXPECT_EQ(ShieldLayer::laid(), nullptr);
}

TEST_F(PVPResultTest, TheShieldAlsoGoesOnARefusedChallengeOrAfterItsTimeoutAndIsNeverDoubled) {
    // A refused challenge of the type frees the city.
    ShieldLayer::arm("arena");
    qz::app().trigger("MainScene_enter");
    ASSERT_NE(ShieldLayer::laid(), nullptr);
    // The error has to come from the store that belongs to the armed type, here the arena's.
    qz::ArenaModels::store()->trigger("fightResponseError");
    EXPECT_EQ(ShieldLayer::laid(), nullptr);

    // No exit: gone after the timeout.
    ShieldLayer::arm("loot");
    qz::app().trigger("MainScene_enter");
    // The clock stops one second short of the timeout, when the shield must still lie, then passes
    // it by half a second.
    clock.advance(ShieldLayer::kTimeout - 1, 0.5);
    EXPECT_NE(ShieldLayer::laid(), nullptr);
    clock.advance(1.5, 0.5);
    EXPECT_EQ(ShieldLayer::laid(), nullptr);

    // Armed twice: one shield, and the first arming hears nothing more.
    ShieldLayer::arm("arena");
    ShieldLayer::arm("arena");
    qz::app().trigger("MainScene_enter");
    int shields = 0;
    // Shields are counted by name among the running scene's children, because laid returns one
    // pointer and could not reveal a second shield.
    for (const auto& child : platform::Director::shared().getRunningScene()->getChildren())
        shields += child->getName() == ShieldLayer::kName;
    EXPECT_EQ(shields, 1);
    qz::app().trigger("MainScene_exit");
    EXPECT_EQ(ShieldLayer::laid(), nullptr);
}

}  // namespace
