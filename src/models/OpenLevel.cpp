/*
 * Compares the current role's level with the level a feature's key needs, from a map built once
 * out of the table.
 */
#include "models/OpenLevel.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "lib/Log.h"
#include "lib/Utils.h"
#include "models/RoleModels.h"
#include "data/TableMetaHelper.h"
#include "views/DialogView.h"

namespace qz {

namespace {

const std::map<std::string, Json>& levels() {
    static const std::map<std::string, Json> rows = [] {
        std::map<std::string, Json> out;
        for (const Json* row : TableMetaHelper::orderedRows("open_level")) {
            const Json& key = (*row)["key"];
            // Rows without a text key are left out, and of two rows with the same key the first is
            // kept.
            if (key.is_string()) out.emplace(key.get<std::string>(), (*row)["level"]);
        }
        return out;
    }();
    return rows;
}

}  // namespace

bool OpenLevel::isOpen(const std::string& key, bool silent) {
    std::string upper = key;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto& rows = levels();
    const auto row = rows.find(upper);
    if (row == rows.end()) return true;
    // A needed level that is no number counts as 0, which opens the feature even when no role is
    // in the game and the level is 0.
    const double needed = TableMetaHelper::numberOf(row->second).value_or(0);
    const auto role = RoleModels::curRole();
    const double level = role ? TableMetaHelper::numberOf(role->field("level")).value_or(0) : 0;
    if (level >= needed) return true;
    if (!silent) DialogView::alert(qz::format("等级达到%s级后开放", logText(row->second)));
    return false;
}

}  // namespace qz
