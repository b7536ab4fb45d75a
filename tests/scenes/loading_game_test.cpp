/*
 * Drives start-up from the login to the main city against a test game server and checks the
 * loading stage in between: the steps chosen for a role level, the requests they send, the retry
 * after a refusal, and the branch into the tutorial fight. A case that needs the city first logs
 * in, then pumps frames on the fixture's clock until the awaited scene or dialog appears, and only
 * then reads the server's request record, the console or the scene. Role, hooks and config are
 * reached through shared accessors, so a change made early in a case governs everything after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/Config.h"
#include "lib/Display.h"
#include "lib/Entry.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "platform/scene/Label.h"
#include "scenes/EnterGame.h"
#include "scenes/GameHooks.h"
#include "scenes/LoadingGame.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "scenes/RoleScene.h"
#include "support/FramePump.h"
#include "support/WiredGameTest.h"
#include "views/DialogView.h"

namespace {

using qz::Json;
using qz::LoadingGame;
using Names = std::vector<std::string>;

std::vector<std::string> namesOf(const std::vector<LoadingGame::Step>& steps) {
    std::vector<std::string> names;
    for (const auto& step : steps) names.push_back(step.name);
    return names;
}

// The product's start-up over the test game server, up to the login with the account "u-42", whose
// one role (level 12) the server has from the start.
class LoadingGameTest : public testsupport::WiredGameTest {
protected:
    LoadingGameTest() : WiredGameTest("qz_loading_") {}

    // The order matters: the login scene exists only once untilNewLogin has succeeded, the user id
    // must be set before load, and load picks the server that onLogin then uses. A failed ASSERT
    // here returns from this helper only, so the calling test still runs on.
    void logIn(const std::string& uid = "u-42") {
        ASSERT_TRUE(qz::Entry::runStage(qz::Entry::kApp));
        ASSERT_TRUE(untilNewLogin());
        const auto scene = running<qz::LoginScene>();
        qz::UserModels::user()->setUserIdentify(uid);
        scene->load();
        ASSERT_EQ(scene->chosenServer(), "7");
        scene->onLogin();
    }
    bool untilMainCity() {
        return testsupport::pumpUntil(
            clock, [] { return running<qz::MainScene>() != nullptr; }, 1200);
    }
    // The services the game server got after the role entered the game.
    Names loadingServices() const {
        // Requests are read in the order the server got them. With the record roleEnterGame,
        // openBag (bagType 3), serachStatus, the result is the single entry "BAG.openBag 3".
        Names found;
        bool entered = false;
        for (const auto& request : game.requests()) {
            if (request.service == "WORLDBOSS.serachStatus") break;  // the main city's first request
            if (entered) {
                std::string name = request.service;
                // The bags share one service name, so the bag type is appended to tell their
                // requests apart.
                if (name == "BAG.openBag") name += " " + request.record["bagType"].dump();
                found.push_back(name);
            }
            // Updated at the end of the pass, so that ROLE.roleEnterGame itself is not collected.
            entered = entered || request.service == "ROLE.roleEnterGame";
        }
        return found;
    }
};

// No login is needed, since the level is passed straight to steps. Each gate is tried one level
// below and at its own level: 14 and 15, then 24 and 25.
TEST_F(LoadingGameTest, TheLevelGatesAddAstrologyAndDestiny) {
    // The shipped tables: destiny opens at 15, astrology at 25.
    const Names twelve = {"NatureModels", "FragmentModels", "EquipModels",   "TreasureModels",
                          "FairyModels",  "EmbattleModels", "GuardModels",   "LevelChapterModels",
                          "ChatModels",   "MailModels",     "PackageModels", "ShopModels"};
    struct Case {
        double level;
        Names extra;
    };
    for (const Case& c : std::vector<Case>{{12, {}},
                                           {14, {}},
                                           {15, {"DestinyModels"}},
                                           {24, {"DestinyModels"}},
                                           {25, {"AstrologyModels", "DestinyModels"}}}) {
        Names expected = twelve;
        // The extras follow the twelve common steps and the comparison is sensitive to order. At
        // 25 there are fourteen names, with AstrologyModels before DestinyModels although destiny
        // opens at the lower level.
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(namesOf(LoadingGame::steps(c.level)), expected) << "level " << c.level;
    }
}

TEST_F(LoadingGameTest, ALoginWithARoleLoadsTheModelsInOrderAndOpensTheMainCity) {
    int entered = 0;
    logIn();
    // The binding below needs a live app, yet it must be in place before the city is entered, or
    // the event would be missed. The arrival of the roles is a moment between the two.
    ASSERT_TRUE(testsupport::pumpUntil(clock, [] { return qz::App::current() && qz::RoleModels::count() > 0; }));
    qz::app().bind("MainScene_enter", [&] { ++entered; });
    ASSERT_TRUE(untilMainCity());

    // The fragments' three requests go out together and the next step starts at the first reply.
    EXPECT_EQ(
        loadingServices(),
        (Names{"BAG.openBag 3", "BAG.openBag 4", "BAG.openBag 5", "BAG.openBag 6", "BAG.openBag 1", "BAG.openBag 2",
               "ANIMAL.openAnimalUI", "MERCENARY.openMercenaryUI", "BAG.openBag 7", "INSTANCE.getInstanceInfo",
               "EMAIL.getAllEmails", "ROLE.openAwardUI", "MALL.openShopUI", "VIP.viewFirstPayGift"}));
    // The bar starts at 2 % and moves by one twelfth a step, the chat step passing at once.
    EXPECT_TRUE(console.contains("[LOADING] 12 steps: 2.0%"));
    // The percentage is the finished share of the steps, and the starting 2 % is not added to it:
    // 1/12 gives 8.3, 3/12 gives 25.0 and 9/12 gives 75.0.
    for (const char* line : {"step 1/12 NatureModels: 8.3%", "step 3/12 EquipModels: 25.0%",
                             "step 9/12 ChatModels: 75.0%", "step 12/12 ShopModels: 100.0%"}) {
        EXPECT_TRUE(console.contains(line)) << line;
    }

    const auto city = running<qz::MainScene>();
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(qz::app().mainScene.lock(), city);
    // The status bar shows the loaded role.
    const auto text = [&city](const char* outlet) {
        // A missing outlet gives a text that matches no expected value, so the failure names the
        // outlet instead of dereferencing null.
        const auto label = city->ccb()->getNode<platform::Label>(outlet);
        return label ? label->getString() : std::string("(no ") + outlet + ")";
    };
    EXPECT_EQ(text("username_txt"), "赵子龙");
    EXPECT_EQ(text("level_txt"), "12");
    EXPECT_EQ(text("silver_coin_txt"), "5000");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix:
    // the current value is fixed and the maximum after the slash is left open.
    EXPECT_EQ(text("physical_txt").rfind("8/", 0), 0u) << text("physical_txt");
    EXPECT_EQ(text("endurance_txt").rfind("20/", 0), 0u) << text("endurance_txt");
    EXPECT_TRUE(errors.empty());

    // Leaving the stage clears the app's main scene.
    qz::display::replaceScene(qz::display::newScene());
    frame();
    frame();
    // The local city pointer still keeps the scene alive, so a null here means that the app's weak
    // pointer was reset, not that it merely expired.
    EXPECT_EQ(qz::app().mainScene.lock(), nullptr);
}

TEST_F(LoadingGameTest, AFailedStepAsksToTryAgainAndTheRetryGoesOn) {
    // Set before the login, because the first loading step sends this request as soon as the role
    // has entered.
    servlets.collection.refuseNext("BAG.openBag", 13);
    logIn();
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [this] { return !shown<qz::DialogView>().empty(); }, 1200));
    const auto dialog = shown<qz::DialogView>().front();
    EXPECT_EQ(dialog->getNode<platform::Label>("txt")->getString(), LoadingGame::kFailed);
    // A refused step does not count as done, so its progress line has not been written yet.
    EXPECT_FALSE(console.contains("step 1/12"));
    dialog->emit("confirm");
    ASSERT_TRUE(untilMainCity());
    const Names services = loadingServices();
    // Fatal, because the next two checks index into the list.
    ASSERT_GE(services.size(), 2u);
    // The item bag is refused and asked again.
    EXPECT_EQ(services[0], "BAG.openBag 3");
    EXPECT_EQ(services[1], "BAG.openBag 3");
    EXPECT_TRUE(console.contains("step 12/12 ShopModels: 100.0%"));
}

TEST_F(LoadingGameTest, ANewAccountCreatesItsRoleThenLoads) {
    servlets.roles = Json::array();  // accounts start without a role
    logIn("newcomer");
    ASSERT_TRUE(testsupport::pumpUntil(clock, [] { return running<qz::RoleScene>() != nullptr; }));
    const auto roles = running<qz::RoleScene>();
    // The sex is picked before the role is created. The same 1 is read back from the app at the
    // end, once loading is over.
    roles->setSex(1);
    roles->dice();
    roles->onCreateClick();
    ASSERT_TRUE(untilMainCity());
    EXPECT_EQ(qz::app().user_sex, 1);
    EXPECT_TRUE(console.contains("[LOADING] 12 steps"));
}

// Starts from a finished login, puts the role back into the tutorial and calls EnterGame again
// under different conditions: no hook, a hook with four mixes of pick and avatar, and the debug
// switch.
TEST_F(LoadingGameTest, TheTutorialFightTakesTheSexPickedInThisRunOverTheAvatar) {
    logIn();
    ASSERT_TRUE(untilMainCity());
    auto role = qz::RoleModels::curRole();
    role->set("rookieId", 1);
    role->save();
    // The wiring fills the tutorial fight; without it the first step's role takes the main-city road.
    EXPECT_TRUE(qz::GameHooks::shared().fightGuide);
    qz::GameHooks::shared().fightGuide = nullptr;
    // Holding the old scene keeps its address in use, so the later inequality proves that a new
    // main city was built.
    const auto before = running<qz::MainScene>();
    qz::EnterGame();
    frame();
    EXPECT_TRUE(console.contains("the tutorial fight (FightGuide) is not available yet: the main city opens instead"));
    EXPECT_NE(running<qz::MainScene>(), before);
    EXPECT_FALSE(qz::tutorialFightFollows(1));

    Json options;
    int fights = 0;
    // The hook keeps the options of the latest fight and counts the calls, so each pass below
    // reads what its own EnterGame passed on.
    qz::GameHooks::shared().fightGuide = [&](const Json& o) {
        options = o;
        ++fights;
    };
    struct Case {
        std::optional<int> picked;
        int avatar;
        int team;
    };
    // Without a pick the avatar decides: 0 gives team 3006 and 1 gives 3007. The last two rows set
    // pick and avatar against each other and the pick wins; a picked 0 is a real choice, unlike an
    // empty optional.
    for (const Case& c :
         std::vector<Case>{{std::nullopt, 0, 3006}, {std::nullopt, 1, 3007}, {1, 0, 3007}, {0, 1, 3006}}) {
        qz::app().user_sex = c.picked;
        role = qz::RoleModels::curRole();
        role->set("avatar", c.avatar);
        role->save();
        qz::EnterGame();
        EXPECT_EQ(options["myteamid"], c.team) << c.avatar;
        EXPECT_EQ(options["npcteams"], Json::array({3002, 3003}));
    }
    EXPECT_EQ(fights, 4);
    EXPECT_TRUE(qz::tutorialFightFollows(1));
    // The switch overrides a hook that is set: the same rookie id no longer leads to a fight, and
    // the count stays at the four from the loop.
    qz::config().DEBUG_CLOSE_FIGHTGUIDE = true;
    EXPECT_FALSE(qz::tutorialFightFollows(1));
    qz::EnterGame();
    EXPECT_EQ(fights, 4);
}

}  // namespace
