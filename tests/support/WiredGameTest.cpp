/*
 * Runs the client with its full wiring against the loopback servers and drives it from application
 * start to the main city. The constructor replaces the base fixture's application load with
 * settings that point at the test servers. logInToTheCity() builds on logInAs(), which waits for a
 * login scene through untilNewLogin() and then starts the login. The destructor empties the
 * process-wide hooks, registries and singletons one by one, so whatever the wiring newly fills has
 * to be emptied there as well.
 */
#include "support/WiredGameTest.h"

#include <gtest/gtest.h>

#include "controllers/MainController.h"
#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/ErrorReport.h"
#include "lib/RunningSkills.h"
#include "lib/SceneFactory.h"
#include "lib/StoreRegistry.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "net/GameSocket.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "scenes/FunctionBtns.h"
#include "scenes/GameHooks.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "sdk/ClientInfo.h"
#include "support/FramePump.h"
#include "update/HotUpdate.h"
#include "views/CcbMap.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"
#include "views/ScreenOpeners.h"
#include "views/dungeon/AdventureWiring.h"
#include "views/dungeon/DungeonFightStart.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/fight/FightGuide.h"
#include "views/fight/FightPve.h"
#include "views/fight/FightPvp.h"
#include "views/fight/FightRookie.h"
#include "views/fight/ShieldLayer.h"
#include "views/fight/VfxHelper.h"
#include "views/fight/screen/FightView.h"
#include "views/popups/MissView.h"
#include "views/popups/PropsMiss.h"
#include "views/rookie/Rookie.h"
#include "views/rookie/Story.h"

namespace testsupport {

WiredGameTest::WiredGameTest(const std::string& folderPrefix) : GameServerTest(folderPrefix) {
    // The fixture's own application load ran before the wiring, so it is unloaded first.
    qz::App::unload();
    // Kept for the destructor, whose last step puts these paths back.
    previousPaths = platform::FileUtils::shared().getSearchPaths();
    platform::FileUtils::shared().setSearchPaths({"", "res/"});
    // Both values are the servlets' own constants, so the client and the test server agree on
    // them.
    qz::ClientInfo::shared().copyFrom(
        {{"channelName", GameServerServlets::kPartner}, {"private_key", GameServerServlets::kPrivateKey}});
    // Sends the client's update server traffic to the loopback server, whose recorded requests
    // serverListRequests() searches.
    qz::ClientInfo::shared().setUpdateServer(http.url("/"));
    qz::AdventureWiring::install();
    console.clear();
}

// This body runs before the base fixture's destructor, so the HTTP and game servers still exist
// while the client's side is being ended.
WiredGameTest::~WiredGameTest() {
    platform::HttpClient::shared().reset();  // a server-list request still under way
    // The controllers and the spinner end while the application object is still loaded; the hooks
    // they may call are cleared only further down.
    qz::MainController::destroyInstance();
    qz::SocketController::destroyInstance();
    if (auto spinner = qz::Loading::getInstance()) spinner->hide();
    qz::Loading::destroyInstance();
    qz::HotUpdate::unload();
    qz::App::unload();
    qz::UserModels::unload();
    qz::GameConfig::shared().reset();
    qz::ErrorReport::setAccountHook({});
    // The map is shared by the whole process, so each row is removed by name; a row added to the
    // wiring must be added to these lists too.
    for (const char* row : {"UserState", "ScrollListPane", "ColumnarBar", "NumberBox", "Article", "ArticleCount",
                            "CardHead", "EquipBox", "EquipCard", "GuardCard", "TreasureBox", "StarRating",
                            "StarRatingV", "ShortStarRating", "TurnTable", "RankView", "FunctionBtns"})
        qz::ccb_map().remove(row);
    for (const char* row : {"DungeonInfo", "EliteDungeonInfo", "EliteDungeonLevelInfo", "Chain"})
        qz::ccb_map().remove(row);
    qz::DungeonFightStart::fightPve() = {};
    qz::ScreenHooks::clear();
    qz::MainScene::hooks() = {};
    qz::FunctionBtns::prompts().clear();
    qz::ScreenOpeners::clear();
    qz::DungeonHooks::clear();
    qz::MainController::hooks() = {};
    qz::Rookie::reset();
    qz::Story::unload();
    qz::FightPve::storyUnload() = {};
    qz::MissView::hooks() = {};
    qz::GameHooks::clear();
    qz::SceneFactory::clear();
    qz::SocketController::hooks() = {};
    qz::StoreRegistry::clear();
    qz::RoleModels::hooks() = {};
    qz::ModelRegistry::unregisterKind("mercenary");
    qz::ModelRegistry::unregisterKind("equip");
    for (const char* kind : {"nature", "treasure", "equip_fragment", "mercenary_fragment", "treasure_fragment"})
        qz::ModelRegistry::unregisterKind(kind);
    qz::GuardModels::hooks() = {};
    qz::PropsMiss::hooks() = {};
    qz::Entry::clearStages();
    // The lists of running skills are emptied but stay registered under their class names.
    for (auto name : qz::RunningSkills::kClasses) qz::RunningSkills::of(name).clear();
    qz::GameSocket::debugNet() = false;
    qz::Config::current() = qz::Config{};
    qz::G_serverInfo() = qz::Json();
    qz::ClientInfo::shared().reset();
    qz::FightView::fighterFactory() = {};
    qz::FightView::preloadHook() = {};
    qz::FightView::playerFactory() = {};
    qz::MainController::hooks().newFightPvp = nullptr;
    qz::FightPvp::playUnit() = {};
    // There is a current tutorial only if a test started one and did not end it.
    if (const auto tutorial = qz::FightGuide::current()) tutorial->release();
    qz::FightGuide::players() = {};
    qz::FightRookie::destroyInstance();
    qz::ShieldLayer::reset();
    qz::fight::VfxHelper::particleMaker() = {};
    platform::FileUtils::shared().setSearchPaths(previousPaths);
}

std::vector<LoopbackHttpServer::Request> WiredGameTest::serverListRequests() const {
    std::vector<LoopbackHttpServer::Request> found;
    // Searches everything the server has recorded so far and copies the matches in that order, so
    // a test that expects one further request should compare the count before and after.
    for (const auto& request : http.requests()) {
        if (request.path == "/serverListServlet") found.push_back(request);
    }
    return found;
}

bool WiredGameTest::logInAs(const std::string& uid) {
    // The order matters: no frames run for the login scene unless the application stage has
    // started.
    if (!qz::Entry::runStage(qz::Entry::kApp) || !untilNewLogin()) {
        ADD_FAILURE() << "no login scene came";
        return false;
    }
    const auto scene = running<qz::LoginScene>();
    // The account is set before the scene loads and logs in, so both steps find this uid.
    qz::UserModels::user()->setUserIdentify(uid);
    scene->load();
    scene->onLogin();
    // True says that the login was started, not that it has finished; the caller runs the frames
    // that carry it through.
    return true;
}

bool WiredGameTest::logInToTheCity() {
    if (!logInAs("u-42")) return false;
    // The application holds the main scene weakly, so lock() gives null until one exists. The wait
    // ends after 1200 frames at the latest.
    if (!pumpUntil(
            clock, [] { return qz::app().mainScene.lock() != nullptr; }, 1200)) {
        ADD_FAILURE() << "the main city did not open";
        return false;
    }
    return true;
}

// Waits for a login scene other than the one the previous call found. After a first login on scene
// A, a second call keeps running frames while A is still shown and returns true once a scene B has
// replaced it.
bool WiredGameTest::untilNewLogin() {
    const bool came = pumpUntil(clock, [this] {
        const auto scene = running<qz::LoginScene>();
        return scene && scene.get() != lastLogin_;
    });
    // Remembered only on success, so a wait that ran out leaves the earlier scene as the one to
    // differ from.
    if (came) lastLogin_ = platform::Director::shared().getRunningScene();
    return came;
}

}  // namespace testsupport
