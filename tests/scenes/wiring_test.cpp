/*
 * Runs the game with its parts wired together and checks that they reach each other: hooks,
 * stores, screens, the session and the restart. The first fixture starts from the wired game, and
 * most tests then run the app stage and wait for the login. The dispatcher fixture goes further
 * and enters the game on a test server, so pushes, reconnections and background time can be tried
 * on a live session. Almost all state here is process-wide, so the order of stage, table loading
 * and login matters, and time passes only as the test clock is moved.
 */
#include "scenes/Wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/MainController.h"
#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/ErrorReport.h"
#include "lib/Model.h"
#include "lib/RunningSkills.h"
#include "lib/SceneFactory.h"
#include "lib/StoreRegistry.h"
#include "models/DestinyModels.h"
#include "models/EquipModels.h"
#include "models/FragmentModels.h"
#include "models/GuardModels.h"
#include "models/NatureModels.h"
#include "models/RoleModels.h"
#include "models/ShopModels.h"
#include "models/TreasureModels.h"
#include "models/UserModels.h"
#include "net/GameSocket.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/ProcessExit.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/CustomEvents.h"
#include "platform/touch/EventDispatcher.h"
#include "scenes/GameHooks.h"
#include "sdk/ClientInfo.h"
#include "server/PushFixtures.h"
#include "support/FramePump.h"
#include "support/WiredGameTest.h"
#include "update/HotUpdate.h"
#include "views/CcbMap.h"
#include "views/DialogView.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"
#include "views/ScreenOpeners.h"
#include "views/Tipsbox.h"
#include "views/ZOrderConfig.h"
#include "views/common/DragonBonesNode.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/fight/FightPve.h"
#include "views/fight/screen/FightView.h"
#include "views/popups/MissView.h"
#include "views/popups/PropsMiss.h"

namespace {

using platform::Director;
using qz::App;
using qz::AppHooks;
using qz::Json;
using qz::UserModels;
using testsupport::GameServerServlets;
using Log = std::vector<std::string>;

// A store type owned by the test, so its rows can be counted apart from those of the game's guard
// store. The restart test registers it, which makes it one of the stores a reset empties.
class GuardStore : public qz::Model<GuardStore> {};

// Gives the store behind a registry kind, or null when the kind has no row or its row has no store
// function. Callers compare the pointer with a known store, so a kind wired to the wrong store
// fails too.
std::shared_ptr<qz::Store> kindStore(const char* kind) {
    const auto* hooks = qz::ModelRegistry::find(kind);
    return hooks && hooks->store ? hooks->store() : nullptr;
}
// The counterpart of the store above: it is set up but not registered, so its rows must survive a
// reset.
class DestinyStore : public qz::Model<DestinyStore> {};

// A skill playback that, like the battle's, takes itself out of its map when it is released.
class Skill : public qz::Controller {
public:
    // The log is held by reference and must outlive the skill.
    Skill(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

protected:
    // Writes the log before the erase, since the erase drops the map's own pointer to this object.
    // The map thus changes while its skills are being released, and the code that releases them
    // has to cope with that.
    void clearOwnFields() override {
        log_.push_back("release " + name_);
        qz::RunningSkills::of("SkillController").erase(name_);
    }

private:
    std::string name_;
    Log& log_;
};

class WiringTest : public testsupport::WiredGameTest {
protected:
    WiringTest() : WiredGameTest("qz_wiring_") {}
};

TEST_F(WiringTest, EveryHookThatLandedCodeCanFillIsFilled) {
    // Must be set before the stage runs: the debugNet row below is true only if the start-up has
    // carried this setting over to the socket.
    qz::config().DEBUG_NET = true;
    ASSERT_TRUE(qz::Entry::runStage(qz::Entry::kApp));
    // Set after the stage, on the account that the stage has made. The error report row looks for
    // this id as uid=u-9 in the report body, which shows that the report reads the live account.
    UserModels::user()->setUserIdentify("u-9");

    // One row per hook, registry row or unloader that some landed part has a filler for. Not here
    // because nothing landed fills them yet: the other screen hooks, the guard cards' fade-text hook.
    // The session fills the developer command
    // itself when it is made.
    struct Hook {
        const char* name;
        // A function rather than a stored result, so each row is evaluated in the loop at the end
        // and reported under its own name.
        std::function<bool()> filled;
    };
    // Both are references to the shared hook tables, so the rows that capture them see the hooks
    // as they stand after the wiring, not a copy.
    const auto& app = AppHooks::shared();
    const auto& session = qz::SocketController::hooks();
    // An unloader counts as filled when its key exists and the function stored there can be
    // called. A key with an empty function gives false.
    const auto unloader = [&app](const char* name) {
        const auto it = app.unloaders.find(name);
        return it != app.unloaders.end() && it->second;
    };
    const std::vector<Hook> hooks = {
        {"stage update.main", [] { return qz::Entry::hasStage(qz::Entry::kHotUpdate); }},
        {"stage app", [] { return qz::Entry::hasStage(qz::Entry::kApp); }},
        {"AppHooks::user", [&] { return app.user && app.user(); }},
        {"AppHooks::loadServerList", [&] { return bool(app.loadServerList); }},
        {"AppHooks::curRole", [&] { return bool(app.curRole); }},
        {"AppHooks::hasLoginedRole", [&] { return bool(app.hasLoginedRole); }},
        {"AppHooks::destroySocketController", [&] { return bool(app.destroySocketController); }},
        {"unloader update.main", [&] { return unloader(qz::Entry::kHotUpdate); }},
        {"unloader models.UserModels", [&] { return unloader("models.UserModels"); }},
        {"unloader models.init", [&] { return unloader("models.init"); }},
        {"AppHooks::loadingShow", [&] { return bool(app.loadingShow); }},
        {"AppHooks::loadingHide", [&] { return bool(app.loadingHide); }},
        {"AppHooks::tipsboxShow", [&] { return bool(app.tipsboxShow); }},
        {"AppHooks::newSkeleton", [&] { return bool(app.newSkeleton); }},
        {"AppHooks::removeAllUnUsedBone", [&] { return bool(app.removeAllUnUsedBone); }},
        {"AppHooks::resumeSkeletonClock", [&] { return bool(app.resumeSkeletonClock); }},
        {"StoreRegistry RoleModels", [] { return qz::StoreRegistry::isRegistered("RoleModels"); }},
        {"StoreRegistry GuardModels", [] { return qz::StoreRegistry::isRegistered("GuardModels"); }},
        {"StoreRegistry EquipModels", [] { return qz::StoreRegistry::isRegistered("EquipModels"); }},
        {"StoreRegistry EmbattleModels", [] { return qz::StoreRegistry::isRegistered("EmbattleModels"); }},
        {"StoreRegistry SkillEffectModels", [] { return qz::StoreRegistry::isRegistered("SkillEffectModels"); }},
        {"ModelRegistry mercenary store",
         [] {
             // Asks for the same store object, not just for some store: a kind that handed out
             // another instance would leave cards and lists reading different rows.
             const auto* kind = qz::ModelRegistry::find("mercenary");
             return kind && kind->store && kind->store() == qz::GuardModels::store();
         }},
        {"ModelRegistry equip store",
         [] {
             const auto* kind = qz::ModelRegistry::find("equip");
             return kind && kind->store && kind->store() == qz::EquipModels::store();
         }},
        {"RoleModels::hooks leaderDestinyLv", [] { return bool(qz::RoleModels::hooks().leaderDestinyLv); }},
        {"DestinyModels rows loaded", [] { return qz::DestinyModels::count() > 0; }},
        {"StoreRegistry NatureModels", [] { return qz::StoreRegistry::isRegistered("NatureModels"); }},
        {"StoreRegistry FragmentModels", [] { return qz::StoreRegistry::isRegistered("FragmentModels"); }},
        {"StoreRegistry TreasureModels", [] { return qz::StoreRegistry::isRegistered("TreasureModels"); }},
        {"StoreRegistry RefiningModels", [] { return qz::StoreRegistry::isRegistered("RefiningModels"); }},
        {"StoreRegistry SkillModels", [] { return qz::StoreRegistry::isRegistered("SkillModels"); }},
        {"ModelRegistry nature store", [] { return kindStore("nature") == qz::NatureModels::store(); }},
        {"ModelRegistry treasure store", [] { return kindStore("treasure") == qz::TreasureModels::store(); }},
        {"ModelRegistry equip_fragment store",
         [] { return kindStore("equip_fragment") == qz::FragmentModels::store(); }},
        {"ModelRegistry mercenary_fragment store",
         [] { return kindStore("mercenary_fragment") == qz::FragmentModels::store(); }},
        {"ModelRegistry treasure_fragment store",
         [] { return kindStore("treasure_fragment") == qz::FragmentModels::store(); }},
        {"GuardModels::hooks treasureUpInfo", [] { return bool(qz::GuardModels::hooks().treasureUpInfo); }},
        {"ScreenHooks::outfitCount", [] { return bool(qz::ScreenHooks::shared().outfitCount); }},
        {"PropsMiss::hooks use", [] { return bool(qz::PropsMiss::hooks().use); }},
        {"PropsMiss::hooks canUse", [] { return bool(qz::PropsMiss::hooks().canUse); }},
        {"StoreRegistry FairyModels", [] { return qz::StoreRegistry::isRegistered("FairyModels"); }},
        {"StoreRegistry LevelChapterModels", [] { return qz::StoreRegistry::isRegistered("LevelChapterModels"); }},
        {"StoreRegistry LevelModels", [] { return qz::StoreRegistry::isRegistered("LevelModels"); }},
        {"GuardModels::hooks combatantUpInfo", [] { return bool(qz::GuardModels::hooks().combatantUpInfo); }},
        {"StoreRegistry NpcTeamModels", [] { return qz::StoreRegistry::isRegistered("NpcTeamModels"); }},
        {"StoreRegistry ArenaModels", [] { return qz::StoreRegistry::isRegistered("ArenaModels"); }},
        {"StoreRegistry ChatModels", [] { return qz::StoreRegistry::isRegistered("ChatModels"); }},
        {"StoreRegistry MailModels", [] { return qz::StoreRegistry::isRegistered("MailModels"); }},
        {"StoreRegistry ShopModels", [] { return qz::StoreRegistry::isRegistered("ShopModels"); }},
        {"StoreRegistry SecretShopModels", [] { return qz::StoreRegistry::isRegistered("SecretShopModels"); }},
        {"StoreRegistry GiftBoxModels", [] { return qz::StoreRegistry::isRegistered("GiftBoxModels"); }},
        {"StoreRegistry RecruitModels", [] { return qz::StoreRegistry::isRegistered("RecruitModels"); }},
        {"StoreRegistry PackageModels", [] { return qz::StoreRegistry::isRegistered("PackageModels"); }},
        {"StoreRegistry TaskModels", [] { return qz::StoreRegistry::isRegistered("TaskModels"); }},
        {"StoreRegistry AstrologyModels", [] { return qz::StoreRegistry::isRegistered("AstrologyModels"); }},
        {"ScreenHooks::secretShopTokenNum", [] { return bool(qz::ScreenHooks::shared().secretShopTokenNum); }},
        {"ScreenHooks::secretShopEvents", [] { return bool(qz::ScreenHooks::shared().secretShopEvents); }},
        {"ScreenHooks::buyCoin", [] { return bool(qz::ScreenHooks::shared().buyCoin); }},
        {"ScreenHooks::leaderCard", [] { return bool(qz::ScreenHooks::shared().leaderCard); }},
        {"ScreenHooks::leaderLevelUpInfo", [] { return bool(qz::ScreenHooks::shared().leaderLevelUpInfo); }},
        {"ScreenHooks::fightPower", [] { return bool(qz::ScreenHooks::shared().fightPower); }},
        {"FightView::preloadHook", [] { return bool(qz::FightView::preloadHook()); }},
        {"ScreenHooks::getTeamInfo", [] { return bool(qz::ScreenHooks::shared().getTeamInfo); }},
        {"ScreenHooks::teamInfoEvents", [] { return bool(qz::ScreenHooks::shared().teamInfoEvents); }},
        {"ccb_map UserState", [] { return qz::ccb_map().has("UserState"); }},
        {"ccb_map ScrollListPane", [] { return qz::ccb_map().has("ScrollListPane"); }},
        {"ccb_map ColumnarBar", [] { return qz::ccb_map().has("ColumnarBar"); }},
        {"ccb_map NumberBox", [] { return qz::ccb_map().has("NumberBox"); }},
        {"ccb_map Article", [] { return qz::ccb_map().has("Article"); }},
        {"ccb_map ArticleCount", [] { return qz::ccb_map().has("ArticleCount"); }},
        {"ccb_map CardHead", [] { return qz::ccb_map().has("CardHead"); }},
        {"ccb_map EquipBox", [] { return qz::ccb_map().has("EquipBox"); }},
        {"ccb_map EquipCard", [] { return qz::ccb_map().has("EquipCard"); }},
        {"ccb_map GuardCard", [] { return qz::ccb_map().has("GuardCard"); }},
        {"ccb_map TreasureBox", [] { return qz::ccb_map().has("TreasureBox"); }},
        {"ccb_map StarRating", [] { return qz::ccb_map().has("StarRating"); }},
        {"ccb_map StarRatingV", [] { return qz::ccb_map().has("StarRatingV"); }},
        {"ccb_map ShortStarRating", [] { return qz::ccb_map().has("ShortStarRating"); }},
        {"ccb_map TurnTable", [] { return qz::ccb_map().has("TurnTable"); }},
        {"MissView::hooks loadItem", [] { return bool(qz::MissView::hooks().loadItem); }},
        {"ScreenHooks::messageDisplay", [] { return bool(qz::ScreenHooks::shared().messageDisplay); }},
        {"SocketController::hooks alert", [&] { return bool(session.alert); }},
        {"SocketController::hooks netOffAlert", [&] { return bool(session.netOffAlert); }},
        {"SocketController::hooks message", [&] { return bool(session.message); }},
        {"SocketController::hooks initMainController", [&] { return bool(session.initMainController); }},
        {"SocketController::hooks destroyMainController", [&] { return bool(session.destroyMainController); }},
        {"SocketController::hooks otherLogin", [&] { return bool(session.otherLogin); }},
        {"AppHooks::destroyMainController", [&] { return bool(app.destroyMainController); }},
        {"ErrorReport account", [] { return qz::ErrorReport::body("t", "m").find("uid=u-9") != std::string::npos; }},
        {"GameSocket::debugNet from DEBUG_NET", [] { return qz::GameSocket::debugNet(); }},
        {"SceneFactory LoginScene", [] { return qz::SceneFactory::has("LoginScene"); }},
        {"SceneFactory RoleScene", [] { return qz::SceneFactory::has("RoleScene"); }},
        {"SceneFactory MainScene", [] { return qz::SceneFactory::has("MainScene"); }},
        {"GameHooks::showMainScene", [] { return bool(qz::GameHooks::shared().showMainScene); }},
        {"MainController::hooks roleUpgradeBox", [] { return bool(qz::MainController::hooks().roleUpgradeBox); }},
        {"ScreenHooks::mainCity", [] { return bool(qz::ScreenHooks::shared().mainCity); }},
        {"ccb_map FunctionBtns", [] { return qz::ccb_map().has("FunctionBtns"); }},
        {"ScreenOpeners EventView", [] { return qz::ScreenOpeners::has("EventView"); }},
        {"MainController::hooks rookieStart", [] { return bool(qz::MainController::hooks().rookieStart); }},
        {"MainController::hooks isInBattle", [] { return bool(qz::MainController::hooks().isInBattle); }},
        {"AppHooks::stopRookie", [&] { return bool(app.stopRookie); }},
        {"DungeonHooks storyLoad", [] { return bool(qz::DungeonHooks::shared().storyLoad); }},
        {"FightPve::storyUnload", [] { return bool(qz::FightPve::storyUnload()); }},
        {"DungeonHooks eventLoad", [] { return bool(qz::DungeonHooks::shared().eventLoad); }},
        {"ScreenOpeners ArenaView", [] { return qz::ScreenOpeners::has("ArenaView"); }},
        {"ScreenOpeners WorldBossTabView", [] { return qz::ScreenOpeners::has("WorldBossTabView"); }},
        {"ScreenOpeners ExploreView", [] { return qz::ScreenOpeners::has("ExploreView"); }},
        {"ccb_map RankView", [] { return qz::ccb_map().has("RankView"); }},
        {"FightView::playerFactory", [] { return bool(qz::FightView::playerFactory()); }},
        {"ScreenOpeners DungeonMapView", [] { return qz::ScreenOpeners::has("DungeonMapView"); }},
        {"ScreenHooks::dungeonIsLock", [] { return bool(qz::ScreenHooks::shared().dungeonIsLock); }},
        {"ScreenHooks::dungeonGotoIt", [] { return bool(qz::ScreenHooks::shared().dungeonGotoIt); }},
        {"ccb_map DungeonInfo", [] { return qz::ccb_map().has("DungeonInfo"); }},
        {"ccb_map EliteDungeonInfo", [] { return qz::ccb_map().has("EliteDungeonInfo"); }},
        {"ccb_map EliteDungeonLevelInfo", [] { return qz::ccb_map().has("EliteDungeonLevelInfo"); }},
        {"ccb_map Chain", [] { return qz::ccb_map().has("Chain"); }},
    };
    // Expects instead of asserting, so one run names each empty hook rather than stopping at the
    // first.
    for (const Hook& hook : hooks) EXPECT_TRUE(hook.filled()) << hook.name << " is empty after the wiring";
}

TEST_F(WiringTest, TheBagHooksReachTheRealStores) {
    // The tables are loaded first, because the hooks below are asked about outfit ids whose
    // answers depend on table rows.
    qz::GameConfig::shared().load();
    qz::NatureModels::refresh(Json::array({{{"id", 1}, {"baseOutfit.id", 90001}, {"lapNum", 5}},
                                           {{"id", 2}, {"baseOutfit.id", 90001}, {"lapNum", 4}},
                                           {{"id", 3}, {"baseOutfit.id", 150003}, {"lapNum", 1}}}));
    // Two stacks of the same outfit are added up, 5 + 4 = 9. The third row has another outfit id
    // and must not count.
    EXPECT_EQ(qz::ScreenHooks::shared().outfitCount(90001), 9);
    EXPECT_EQ(qz::PropsMiss::hooks().canUse(90001), true);
    EXPECT_EQ(qz::PropsMiss::hooks().canUse(150003), false) << "a key is not used";
    // The answer has three values: true, false and none. An id that the hook has no answer for
    // gives none, which callers must not take for false.
    EXPECT_EQ(qz::PropsMiss::hooks().canUse(170001), std::nullopt);

    // One treasure serves both questions below, with strongNum 5 and refineNum 1 as its inputs.
    const auto t1 =
        qz::TreasureModels::create({{"id", 5}, {"baseOutfit.id", 300001}, {"strongNum", 5}, {"refineNum", 1}});
    // The second argument selects the set of values: 1 gives atk 40 and crit 5, 2 gives hp 0.05.
    // The two sets share no field, so swapping them would fail both lines.
    EXPECT_EQ(qz::GuardModels::hooks().treasureUpInfo(*t1, 1), (Json{{"atk", 40}, {"crit", 5}}));
    EXPECT_EQ(qz::GuardModels::hooks().treasureUpInfo(*t1, 2), (Json{{"hp", 0.05}}));
}

TEST_F(WiringTest, TheCloudEffectCarriesItsSkeletonAndPlaysOpen) {
    ASSERT_TRUE(qz::Entry::runStage(qz::Entry::kApp));
    const auto anim = qz::app().getCloudEffect()->getChildByName<qz::DragonBonesNode>("anim");
    ASSERT_TRUE(anim && anim->armature());
    // This line is logged when the effect has to do without a skeleton, so its absence backs up
    // the node found above.
    EXPECT_FALSE(console.contains("the skeleton node is not available yet"));
    anim->gotoAndPlay("Open");
    // Moves the armature by the clip's full length in one step, without the test clock. It is
    // complete after that only if the clip was really started and is no longer than stated.
    anim->armature()->advance(anim->getAnimationDuration("Open"));
    EXPECT_TRUE(anim->armature()->isComplete());
}

TEST_F(WiringTest, StartUpAsksTheServerListThenOpensTheLogin) {
    ASSERT_TRUE(qz::Entry::runStage(qz::Entry::kApp));
    // Waits until a new login screen is up. The checks on the console and the requests come after
    // it, since the server list arrives during the wait.
    ASSERT_TRUE(untilNewLogin());
    EXPECT_FALSE(console.contains("the account store is not available yet"));
    EXPECT_TRUE(console.contains("server list: 1 servers"));
    const auto asked = serverListRequests();
    // One start-up asks for the list once; the restart test counts on from this number.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "versionNo=0.1.10&operator=desktop");
    // The application object and the account store must speak of the same record, or a change made
    // through one would be lost to the other.
    EXPECT_TRUE(qz::app().user()->eql(UserModels::user()));
    EXPECT_TRUE(nativeAlert.shown().empty());
    EXPECT_FALSE(qz::GameSocket::debugNet());  // DEBUG_NET is off in the shipped build
}

TEST_F(WiringTest, SessionCodesAndAlertsReachTheScreens) {
    // A reply code with a row in the "message" table shows its text; one without shows its digits.
    qz::SocketController::hooks().message(Json(1001));
    qz::SocketController::hooks().message(Json(4242));
    const auto toasts = shown<qz::Tipsbox>();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0]->getNode<platform::Label>("txt")->getString(), "体力不足");
    EXPECT_EQ(toasts[1]->getNode<platform::Label>("txt")->getString(), "4242");

    int retries = 0;
    qz::SocketController::hooks().netOffAlert("无法连接", [&] { ++retries; });
    const auto dialogs = shown<qz::DialogView>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->getNode<platform::Label>("txt")->getString(), "无法连接");
    // The retry callback must run on the confirm event, and only once.
    dialogs[0]->emit("confirm");
    EXPECT_EQ(retries, 1);
}

TEST_F(WiringTest, SilverShortageCodeOpensTheSilverPurchase) {
    // Fills the shop store from the table, since this test has no login to bring shop rows. The
    // popup needs a row to offer.
    qz::ShopModels::refresh(Json(qz::TableMetaHelper::getRows("shop")));
    qz::SocketController::hooks().message(Json(200000300));
    // This code opens a purchase popup where an ordinary one would give a toast. The texts below
    // show that the popup found its item, with the 300 silver of its pack.
    const auto popups = shown<qz::MissView>();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->getNode<platform::Label>("txt1")->getString(), "您的银币不足，是否购买银币包？");
    EXPECT_EQ(popups[0]->getNode<platform::Label>("tip1_txt")->getString(), "打开获得300银币");
}

// Seeds state that a reset has to clear, resets, checks what is gone and what stays, then lets the
// game start again. Values are chosen to differ from their defaults, such as a time scale of 0.5,
// so that a step left out of the reset shows up. The old application object and account are held
// throughout, to be compared with the new ones.
TEST_F(WiringTest, ResetEndsTheSessionDropsTheAccountAndTheTablesAndComesBackAsANewApp) {
    // One registered store besides the role store, and one store the restart does not empty.
    GuardStore::setup("GuardModels", {"name"});
    DestinyStore::setup("DestinyModels", {"name"});
    qz::StoreRegistry::registerModel<GuardStore>("GuardModels");
    GuardStore::refresh(Json::array({{{"id", 1}}, {{"id", 2}}}));
    DestinyStore::refresh(Json::array({{{"id", 3}}}));
    qz::DestinyModels::setDestinyLv(2);
    // An empty listener is enough: only its presence is asked about after the reset.
    GuardStore::store()->bind("refresh", [] {});

    // What no landed part fills yet is recorded, to see the order of the restart.
    Log steps;
    // These hooks are replaced before the stage runs and have to stay in place through it. Each
    // one captures the step log by reference. The log is later compared as a whole, so a hook
    // called twice, or called before the reset, would fail as well.
    auto& hooks = AppHooks::shared();
    hooks.destroyMainController = [&] { steps.push_back("MainController"); };
    hooks.stopRookie = [&] { steps.push_back("Rookie"); };
    hooks.removeAllUnUsedBone = [&] { steps.push_back("bones"); };
    hooks.resumeSkeletonClock = [&] { steps.push_back("skeleton clock"); };

    qz::Entry::runStage(qz::Entry::kApp);
    ASSERT_TRUE(untilNewLogin());
    // Keeps the old object alive past the reset, so its fields can still be read once it is no
    // longer the current one.
    const std::shared_ptr<App> old = App::current();
    ASSERT_NE(old, nullptr);
    const UserModels::Ptr oldUser = UserModels::user();
    ASSERT_TRUE(old->user()->eql(oldUser));
    // Marks the old account, so that an empty id later proves a new record.
    oldUser->setUserIdentify("u-42");
    qz::GameConfig::shared().load();
    qz::RoleModels::refresh(Json::array({{{"id", 7}}}));
    int oldHeard = 0;
    old->bind(App::kEnterBackgroundEvent, [&] { ++oldHeard; });
    // Opens a session to the test server on this machine. Making it also sets the application's
    // socket pointer, and the reset has to clear both ends.
    qz::SocketController::init({{"host", "127.0.0.1"}, {"port", game.port()}});
    ASSERT_EQ(old->socket, qz::SocketController::getInstance());
    // Raises the loading count, which the reset must bring back to 0.
    old->showLoading();
    // The spinner keeps its touch listener; the object's own three go with it.
    const std::size_t baseline = Director::shared().eventDispatcher().listenerCount() - 3;
    platform::Scheduler::shared().setTimeScale(0.5);
    auto& skills = qz::RunningSkills::of("SkillController");
    // Both skills erase themselves while they are being released, so the reset has to walk a map
    // that shrinks under it. The log expects fire before ice.
    skills["fire"] = std::make_shared<Skill>("fire", steps);
    skills["ice"] = std::make_shared<Skill>("ice", steps);
    // A plain controller that does not take itself out of its map. The test keeps its own pointer,
    // to ask afterwards whether it was released.
    auto report = std::make_shared<qz::Controller>();
    qz::RunningSkills::of("ReportSkillController")["replay"] = report;

    // The teardown is done when this call returns: the checks that follow run before the clock
    // moves again.
    old->reset();

    EXPECT_EQ(GuardStore::count(), 0u);
    EXPECT_EQ(qz::RoleModels::count(), 0u);
    // The store outside the registry keeps its one row.
    EXPECT_EQ(DestinyStore::count(), 1u);
    // The destiny rows stay; the level is forgotten with the model set-up.
    EXPECT_GT(qz::DestinyModels::count(), 0u);
    EXPECT_FALSE(qz::DestinyModels::destinyLv().has_value());
    EXPECT_FALSE(GuardStore::store()->hasListener("refresh"));
    // The order of the teardown: the main controller first, then the running skills, the rookie
    // guide, the bones and last the skeleton clock.
    EXPECT_EQ(steps, (Log{"MainController", "release fire", "release ice", "Rookie", "bones", "skeleton clock"}));
    EXPECT_EQ(qz::SocketController::getInstance(), nullptr);
    // The pointer held by the application is cleared too, or it would refer to a destroyed
    // session.
    EXPECT_EQ(old->socket, nullptr);
    EXPECT_TRUE(report->released());
    EXPECT_TRUE(qz::RunningSkills::of("SkillController").empty());
    EXPECT_EQ(old->loading_count, 0);
    EXPECT_EQ(platform::Scheduler::shared().timeScale(), 1.0);
    // The four modules are unloaded: no hot update run, no application object, no account, no tables.
    EXPECT_EQ(qz::HotUpdate::current(), nullptr);
    EXPECT_EQ(App::current(), nullptr);
    EXPECT_EQ(UserModels::user(), nullptr);
    EXPECT_FALSE(qz::GameConfig::shared().isLoaded());
    EXPECT_EQ(old->installedListeners(), 0);
    // Back at the baseline: the application's three listeners are gone and the spinner's remains.
    EXPECT_EQ(Director::shared().eventDispatcher().listenerCount(), baseline);

    // The hot update runs 0.2 s later, not before; the new application object has a new account
    // record, without the old one's id or server list, so it asks for the list again.
    clock.advance(0.15);
    // At 0.15 s the restart is not yet due, so there must be no run.
    EXPECT_EQ(qz::HotUpdate::current(), nullptr);
    ASSERT_TRUE(untilNewLogin());
    const std::shared_ptr<App> fresh = App::current();
    ASSERT_NE(fresh, nullptr);
    // The old object is still held, so its address cannot have been reused and different pointers
    // mean different objects.
    EXPECT_NE(fresh, old);
    ASSERT_NE(UserModels::user(), nullptr);
    EXPECT_FALSE(UserModels::user()->eql(oldUser));
    EXPECT_TRUE(fresh->user()->eql(UserModels::user()));
    EXPECT_TRUE(UserModels::user()->field("user_identify").is_null());
    // One request from the first start and one from this one.
    EXPECT_EQ(serverListRequests().size(), 2u);
    EXPECT_EQ(Director::shared().eventDispatcher().listenerCount(), baseline + 3);

    // The next login builds the tables again.
    qz::GameConfig::shared().load();
    EXPECT_FALSE(App::system_config().empty());

    int freshHeard = 0;
    fresh->bind(App::kEnterBackgroundEvent, [&] { ++freshHeard; });
    // The event is sent once. The old object is still alive and still has its handler, so its
    // count stays 0 only because its platform listener was removed.
    Director::shared().eventDispatcher().dispatchCustomEvent(platform::kEventComeToBackground);
    EXPECT_EQ(freshHeard, 1);
    EXPECT_EQ(oldHeard, 0);

    // Restart after restart: the platform listeners never pile up.
    for (std::size_t i = 0; i < 3; ++i) {
        // The current object is fetched anew on each pass, because each reset replaces it. If
        // three listeners leaked each time, the count would end at baseline + 12 instead of
        // baseline + 3.
        App::current()->reset();
        ASSERT_TRUE(untilNewLogin());
    }
    EXPECT_EQ(Director::shared().eventDispatcher().listenerCount(), baseline + 3);
}

// The push dispatcher over the real session and the test game server.
class DispatcherTest : public WiringTest {
protected:
    // A constructor cannot use the asserting macros, which return from the function they stand in.
    // The result of entering the game is therefore kept in a field, and each test asserts it
    // before using the session.
    DispatcherTest() {
        EXPECT_TRUE(qz::Entry::runStage(qz::Entry::kApp));
        qz::GameConfig::shared().load();  // what the loading screen builds before the role enters
        entered = enterGameWithFirstRole();
    }
    // Counts requests since the server was set up, including those made while entering. Tests
    // compare it with an earlier count, not with a fixed number.
    std::size_t served(const std::string& service) const {
        const auto all = servlets.services();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), service));
    }
    // Sends the two platform events with a jump of the clock between them. The time is set
    // directly, not advanced in frames, so a long absence costs no steps: 5 s adds 5000 ms at
    // once.
    void toBackgroundFor(double seconds) {
        auto& events = Director::shared().eventDispatcher();
        events.dispatchCustomEvent(platform::kEventComeToBackground);
        clock.setNowMs(clock.nowMs() + seconds * 1000);
        events.dispatchCustomEvent(platform::kEventComeToForeground);
    }
    bool entered = false;
};

TEST_F(DispatcherTest, ALoginElsewhereAlertsExitsOnConfirmAndTheCloseStartsNoLogin) {
    ASSERT_TRUE(entered);
    ASSERT_NE(qz::MainController::getInstance(), nullptr);
    std::vector<int> exits;
    // Records the exit codes in place of ending the process, which would take the test run with
    // it.
    const auto previous = platform::ProcessExit::setHook([&](int code) { exits.push_back(code); });

    game.push("LOGIN.callFromServer100", gameserver::PushFixtures::otherLogin());
    // The push travels over the socket, so the dialog appears only after some frames. The wait
    // ends once one is found.
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return !shown<qz::DialogView>().empty(); }));
    const auto dialog = shown<qz::DialogView>().back();
    EXPECT_EQ(dialog->getNode<platform::Label>("txt")->getString(), qz::MainController::kOtherLoginText);
    // The order is read from the parent, the mask in which the dialog stands, since that is the
    // node placed among the scene's other layers.
    EXPECT_EQ(dialog->getParent()->getLocalZOrder(), qz::ZOrderConfig::OtherLoginDialog);

    // Noted before the connection is closed. A new login would need another ticket, so an
    // unchanged count shows that none was started.
    const std::size_t tickets = servlets.tickets().size();
    game.closeClient();
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [] { return qz::SocketController::getInstance()->state() == qz::SocketController::State::Ended; }));
    // Leaves a second for a login to begin, after the session has already ended.
    clock.advance(1.0);
    EXPECT_EQ(servlets.tickets().size(), tickets);
    EXPECT_EQ(qz::MainController::getInstance(), nullptr);
    // The alert alone must not end the game; that waits for the confirm.
    EXPECT_TRUE(exits.empty());

    dialog->emit("confirm");
    // One exit with code 0, and no second one.
    EXPECT_EQ(exits, std::vector<int>{0});
    // The hook refers to a local vector, so it has to be replaced before the test returns.
    platform::ProcessExit::setHook(previous);
}

TEST_F(DispatcherTest, AfterAReconnectionEachReplyAndPushIsAppliedOnce) {
    ASSERT_TRUE(entered);
    int hidden = 0;
    // Counts how often the reply is applied, since the event is fired in the course of handling
    // it.
    qz::app().bind("hide_first_sp", [&] { ++hidden; });
    // Sets the reply before the connection drops, so it is ready for the request sent after the
    // new login.
    game.replyWith("INSTANCE.getPhysical",
                   {{"message", 1}, {"physical", 3}, {"maxPhysical", 20}, {"nextTime", 0}, {"isMoneyOne", 1}});
    // The server closes the connection and the session logs in again by itself. Waiting for a
    // login count of 2 rules out the first login, which would satisfy the second condition alone.
    game.closeClient();
    ASSERT_TRUE(testsupport::pumpUntil(clock, [] {
        const auto* session = qz::SocketController::getInstance();
        return session->login_count() == 2 && session->isLoggedIn();
    }));
    ASSERT_NE(qz::MainController::getInstance(), nullptr);

    // Turned by the request's own callback, which marks the point at which the counts can be read.
    bool answered = false;
    qz::Session::current()->send("INSTANCE.getPhysical", Json::object(),
                                 [&](const Json&, const Json&) { answered = true; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return answered; }));
    // Had the dispatcher of the first connection stayed registered beside the new one, the reply
    // would be applied twice and this would be 2.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(qz::RoleModels::curRole()->field("physical"), 3);

    // The three numbers differ, so a value put in the wrong field is noticed: 1234 goes to coin,
    // 56 to userMoney and 789 to the account's vipExp.
    game.push("ROLE.callFromServer101", gameserver::PushFixtures::gold(1234, 56, 789));
    ASSERT_TRUE(testsupport::pumpUntil(clock, [] { return qz::RoleModels::curRole()->field("coin") == 1234; }));
    EXPECT_EQ(qz::RoleModels::curRole()->field("userMoney"), 56);
    EXPECT_EQ(UserModels::user()->field("vipExp"), 789);
}

TEST_F(DispatcherTest, TwentyMinutesAwayResyncsAndOneSecondMoreResetsTheApp) {
    ASSERT_TRUE(entered);
    // Kept only to compare addresses: the same dispatcher after a return means that no reset took
    // place.
    const auto* dispatcher = qz::MainController::getInstance();
    const std::size_t before = served("INSTANCE.getPower");
    // Exactly the limit still counts as a short absence, so the comparison has to be strict. The
    // return is seen as one more getPower request, counted from the number noted above.
    toBackgroundFor(qz::MainController::kBackgroundLimit);
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return served("INSTANCE.getPower") > before; }));
    EXPECT_EQ(qz::MainController::getInstance(), dispatcher);
    EXPECT_FALSE(console.contains("[APP] reset"));

    // A return with no background noted before it resyncs; the next long one resets.
    Director::shared().eventDispatcher().dispatchCustomEvent(platform::kEventComeToForeground);
    EXPECT_EQ(qz::MainController::getInstance(), dispatcher);
    // One second over the limit. The reset happens inside the foreground event, so the checks
    // follow without any frame in between.
    toBackgroundFor(qz::MainController::kBackgroundLimit + 1);
    EXPECT_TRUE(console.contains("[APP] reset"));
    EXPECT_EQ(qz::MainController::getInstance(), nullptr);
    EXPECT_EQ(qz::SocketController::getInstance(), nullptr);
    // Lets the restart run to its login, which shows that the game comes back after a reset caused
    // by absence.
    ASSERT_TRUE(untilNewLogin());
}

}  // namespace
