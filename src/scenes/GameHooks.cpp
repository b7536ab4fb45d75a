/*
 * Runs the start-up hooks kept in one shared instance: an empty hook is logged and skipped so the
 * caller carries on, and only the tutorial fight reports back whether it was started.
 */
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
    // The object itself stays and only its hooks are replaced, so a reference taken from shared()
    // remains valid.
    shared() = GameHooks{};
}

bool GameHooks::newFightGuide(const Json& options) {
    if (const auto& hook = shared().fightGuide) {
        hook(options);
        return true;
    }
    missing("the tutorial fight (FightGuide)");
    return false;
}

void GameHooks::openMainScene() {
    if (const auto& hook = shared().showMainScene) return hook();
    missing("the main city (MainScene.show)");
}

}  // namespace qz
