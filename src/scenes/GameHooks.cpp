#include "scenes/GameHooks.h"

#include "lib/Log.h"

namespace qz {

namespace {

void missing(const char* what) {
    printLog("GAME", "%s is not available yet", what);
}

}  // namespace

GameHooks& GameHooks::shared() {
    static GameHooks hooks;
    return hooks;
}

void GameHooks::clear() {
    shared() = GameHooks{};
}

std::shared_ptr<Controller> GameHooks::newFightPvp(const Json& options) {
    if (const auto& hook = shared().fightPvp) return hook(options);
    missing("the fight replay (FightPvp)");
    return nullptr;
}

bool GameHooks::newFightGuide(const Json& options) {
    if (const auto& hook = shared().fightGuide) {
        hook(options);
        return true;
    }
    missing("the tutorial fight (FightGuide)");
    return false;
}

void GameHooks::startRookie(const Json& step) {
    if (const auto& hook = shared().rookieStart) return hook(step);
    missing("the new-player guide (Rookie.start)");
}

bool GameHooks::inBattle() {
    if (const auto& hook = shared().isInBattle) return hook();
    missing("the battle scene check (Rookie.isInBattle)");
    return false;
}

void GameHooks::openRoleUpgradeBox(const Json& options) {
    if (const auto& hook = shared().roleUpgradeBox) return hook(options);
    missing("the level-up popup (RoleUpgradeBox)");
}

void GameHooks::runSyncPower() {
    if (const auto& hook = shared().syncPower) return hook();
    missing("the push dispatcher's syncPower (MainController)");
}

void GameHooks::openMainScene() {
    if (const auto& hook = shared().showMainScene) return hook();
    missing("the main city (MainScene.show)");
}

}  // namespace qz
