#include "views/dungeon/DungeonFightStart.h"

#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "views/ScreenOpeners.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/dungeon/DungeonMopupResultView.h"

namespace qz {

namespace {

void runOr(const std::function<void()>& hook, const char* name) {
    if (hook) {
        hook();
    } else {
        printLog("DUNGEON", "%s is not available yet", std::string(name));
    }
}

}  // namespace

DungeonFightStart::Launcher& DungeonFightStart::fightPve() {
    static Launcher launcher;
    return launcher;
}

void DungeonFightStart::start(const Json& options, bool withStoryAndEvent) {
    if (withStoryAndEvent) runOr(DungeonHooks::shared().storyLoad, "Story.load");
    if (fightPve()) {
        fightPve()(options);
    } else {
        printLog("DUNGEON", "FightPve is not available yet");
    }
    if (withStoryAndEvent) runOr(DungeonHooks::shared().eventLoad, "DungeonEventView.load");
}

void DungeonFightStart::openAlign() {
    ScreenOpeners::open("AlignView");
}

void DungeonFightStart::showWipeResults(const Args& args) {
    const Json infos = args.empty() ? Json::array() : arg<Json>(args, 0, "wipe_results");
    DungeonMopupResultView::createWithMask({{"infos", infos}});
}

}  // namespace qz
