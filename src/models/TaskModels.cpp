/*
 * Builds the daily task records by laying the server's mission progress over the "task" rows, and
 * holds the daily count and award list beside them. load does nothing to the stored data until a
 * successful reply arrives; it then updates the count, the awards and the records, in that order.
 */
#include "models/TaskModels.h"

#include <algorithm>

#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "models/ModelRequest.h"
#include "data/TableMetaHelper.h"

namespace qz {

namespace {

struct State {
    double dailyNum = 0;
    Json dailyAwardList = Json::array();
};

State& state() {
    static State s;
    return s;
}

constexpr auto number = &ModelRequest::number;

}  // namespace

StoreRef<TaskModels> TaskModels::setup() {
    auto attributes = TableMetaHelper::getKeys("task");
    attributes.push_back("completeProgress");
    attributes.push_back("state");
    auto ref = Model<TaskModels>::setup(kClassName, attributes);
    StoreRegistry::registerStore(kClassName, [] {
        TaskModels::destroyAll();
        TaskModels::reset();
    });
    return ref;
}

void TaskModels::reset() {
    state() = {};
}
const Json& TaskModels::dailyAwardList() {
    return state().dailyAwardList;
}
double TaskModels::dailyNum() {
    return state().dailyNum;
}

void TaskModels::setDailyAwardList(const Json& list) {
    // Anything that is not a list becomes an empty one, so readers can iterate without a test. The
    // list is stored before the event, so handlers can read the new one.
    state().dailyAwardList = list.is_array() ? list : Json::array();
    store()->trigger("award_change");
}

void TaskModels::load() {
    ModelRequest::send("TASK.getRoleDailyTask", Json::object(), [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) return;
        // Set before setDailyAwardList raises "award_change", so a handler that reads dailyNum
        // gets the new count.
        state().dailyNum = number(reply.value("dailyNum", Json(0)));
        setDailyAwardList(reply.value("dailyAwardList", Json::array()));
        std::vector<Json> rows = TableMetaHelper::getRows("task");
        // The stable sort keeps tasks of equal level in table order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Json& a, const Json& b) { return number(a["level"]) < number(b["level"]); });
        const Json missions = reply.value("roleMissionList", Json());
        if (!missions.is_null() && !missions.is_array())
            printError("TASK.getRoleDailyTask: roleMissionList is no list");
        for (const auto& mission : missions.is_array() ? missions : Json::array()) {
            // "baseMission.id" is one flat key containing a dot, not a path into a nested object.
            if (!mission.is_object() || !mission.contains("baseMission.id")) {
                printError("TASK.getRoleDailyTask: mission without baseMission.id skipped: %s", mission.dump());
                continue;
            }
            // The scan goes on after a match, so rows sharing an id are all updated. If two
            // missions name the same task, the later one wins.
            for (auto& row : rows) {
                if (number(row["id"]) != number(mission["baseMission.id"])) continue;
                row["state"] = mission.value("state", Json());
                row["completeProgress"] = number(mission.value("completeProgress", Json(0)));
            }
        }
        // Tasks without a mission in the reply are published too, with the table's columns alone.
        refresh(Json(rows), {{"clear", true}});
    });
}

}  // namespace qz
