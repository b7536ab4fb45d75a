#pragma once

#include "lib/Model.h"

namespace qz {

// The daily tasks with their progress (one record per "task" row, ascending by `level`), the day's
// activity points and the three activity chests.
class TaskModels : public Model<TaskModels> {
public:
    static constexpr const char* kClassName = "TaskModels";

    static StoreRef<TaskModels> setup();
    // TASK.getRoleDailyTask: `dailyNum`, the chests, then the records refilled ("refresh").
    static void load();
    // Stores the chest list (each entry's state in `state`) and raises "award_change".
    static void setDailyAwardList(const Json& list);
    static const Json& dailyAwardList();
    static double dailyNum();
    static void reset();
};

}  // namespace qz
