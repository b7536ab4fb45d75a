/*
 * Resets process-wide state one piece at a time, because singletons, hooks and registries outlive
 * a single test. Running objects such as the socket controller, the spinner and the application
 * end first; the tables, hooks and settings they may have used are emptied after them. Anything
 * newly filled by the wiring needs its own line here, or it leaks into the next test.
 */
#include "support/Unwiring.h"

#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/ErrorReport.h"
#include "lib/RunningSkills.h"
#include "lib/StoreRegistry.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "net/GameSocket.h"
#include "sdk/ClientInfo.h"
#include "update/HotUpdate.h"
#include "views/CcbMap.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"

namespace testsupport {

void Unwiring::undo() {
    qz::SocketController::destroyInstance();
    // Hidden before its instance is destroyed; there may be none if the test never loaded it.
    if (auto spinner = qz::Loading::getInstance()) spinner->hide();
    qz::Loading::destroyInstance();
    qz::HotUpdate::unload();
    qz::App::unload();
    qz::UserModels::unload();
    qz::GameConfig::shared().reset();
    qz::ErrorReport::setAccountHook({});
    for (const char* row : {"UserState", "ScrollListPane", "ColumnarBar", "NumberBox", "Article"})
        qz::ccb_map().remove(row);
    qz::ScreenHooks::clear();
    qz::SocketController::hooks() = {};
    qz::StoreRegistry::clear();
    qz::RoleModels::hooks() = {};
    qz::ModelRegistry::unregisterKind("mercenary");
    qz::ModelRegistry::unregisterKind("equip");
    qz::Entry::clearStages();
    for (auto name : qz::RunningSkills::kClasses) qz::RunningSkills::of(name).clear();
    qz::GameSocket::debugNet() = false;
    // Assigning a default-constructed value also drops the fields a test changed directly.
    qz::Config::current() = qz::Config{};
    qz::G_serverInfo() = qz::Json();
    qz::ClientInfo::shared().reset();
}

}  // namespace testsupport
