/*
 * Takes a level's start options from the dungeon screens to a running fight and opens the popups
 * beside it. Hooks and launcher are read at the moment of the call, so they can be filled or
 * replaced at run time.
 */
#include "views/dungeon/DungeonFightStart.h"

#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "models/LevelModels.h"
#include "views/ScreenOpeners.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/dungeon/DungeonMopupResultView.h"
#include "views/fight/FightPve.h"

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

// Returned by reference, so assigning to the result replaces the launcher for later starts.
DungeonFightStart::Launcher& DungeonFightStart::fightPve() {
    static Launcher launcher;
    return launcher;
}

void DungeonFightStart::start(const Json& options, bool withStoryAndEvent) {
    if (withStoryAndEvent) runOr(DungeonHooks::shared().storyLoad, "Story.load");
    // A set launcher gets the options as they are, with no record look-up. Otherwise the level
    // must be found, and absent options fall back to no teams, star 1 and a null event.
    if (fightPve()) {
        fightPve()(options);
    } else if (auto level = LevelModels::exists(options.value("level_id", Json()))) {
        FightPve::Options start;
        start.record = level;
        start.npc_teams = options.value("npc_teams", Json::array());
        start.level_id = level->id();
        start.star = options.value("star", 1);
        start.event = options.value("event", Json());
        FightPve::create(std::move(start));
    } else {
        printLog("DUNGEON", "level %s is not in the dungeon: no fight", options.value("level_id", Json()).dump());
    }
    if (withStoryAndEvent) runOr(DungeonHooks::shared().eventLoad, "DungeonEventView.load");
}

void DungeonFightStart::openAlign() {
    ScreenOpeners::open("AlignView");
}

void DungeonFightStart::showWipeResults(const Args& args) {
    // Without arguments the popup still opens, with an empty list.
    const Json infos = args.empty() ? Json::array() : arg<Json>(args, 0, "wipe_results");
    DungeonMopupResultView::createWithMask({{"infos", infos}});
}

}  // namespace qz
