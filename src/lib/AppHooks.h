#pragma once

#include <functional>
#include <map>
#include <string>

#include "lib/Record.h"
#include "platform/scene/Node.h"

namespace qz {

// What the application object reaches in the parts of the client built on top of it: the account
// and role stores, the controllers and the new-player guide that the soft restart ends, the busy
// spinner and the toast, and the skeleton node. The client's wiring (scenes/Wiring.h) fills every
// hook that a landed part has a filler for; an empty hook is logged as not available and skipped.
struct AppHooks {
    // --- account and role -----------------------------------------------------------------------
    // The account record of the account store (its module value).
    std::function<RecordPtr()> user;
    // Asks the account store for the server list; `done(true)` once the account record has it.
    std::function<void(std::function<void(bool ok)> done)> loadServerList;
    // `curRole` of the role store: a view of the current role, or null.
    std::function<RecordPtr()> curRole;
    // True when the role store has a current role id.
    std::function<bool()> hasLoginedRole;

    // --- what the soft restart ends ---------------------------------------------------------------
    std::function<void()> destroyMainController;    // destroyInstance of MainController
    std::function<void()> destroySocketController;  // destroyInstance of SocketController
    std::function<void()> stopRookie;               // `running` of Rookie to false
    std::function<void()> removeAllUnUsedBone;      // of the skeleton node class
    std::function<void()> resumeSkeletonClock;      // lets the skeletal animation clock run
    // What unloading a module drops, so that its next load runs it again: "update.main",
    // "models.UserModels", "models.init" ("app" is the application object's own).
    std::map<std::string, std::function<void()>> unloaders;

    // --- spinner and toast ------------------------------------------------------------------------
    std::function<void()> loadingShow;                         // `show` of the single Loading instance
    std::function<void()> loadingHide;                         // `hide` of it
    std::function<void(const std::string& text)> tipsboxShow;  // `show` of Tipsbox

    // --- skeletons --------------------------------------------------------------------------------
    // A skeletal animation node of that name from that folder.
    std::function<platform::NodePtr(const std::string& name, const std::string& folder)> newSkeleton;

    // The hooks in force.
    static AppHooks& shared();
    // Empties every hook (tests).
    static void clear();
};

}  // namespace qz
