/*
 * Builds a team model from its table row, turning the team text into a list of six positions.
 * Entries that cannot be read are logged and skipped, so one bad entry does not lose the rest of
 * the team.
 */
#include "models/NpcTeamModels.h"

#include <string>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"

namespace qz {

StoreRef<NpcTeamModels> NpcTeamModels::setup() {
    auto names = TableMetaHelper::getKeys("npc_team");
    names.emplace_back("team_type");
    auto ref = setup("NpcTeamModels", names);
    StoreRegistry::registerModel<NpcTeamModels>("NpcTeamModels");
    return ref;
}

NpcTeamModels::Ptr NpcTeamModels::find(const Json& teamId) {
    const auto row = TableMetaHelper::getRow("npc_team", teamId);
    // An unknown id gives a model without fields, not a null pointer.
    if (!row) return make(Json::object());
    Json fields = *row;
    // Zero marks an empty position. The text "12:1#15:4" gives 12, 0, 0, 15, 0, 0, and a later
    // entry for the same position replaces the earlier one.
    Json positions = Json::array({0, 0, 0, 0, 0, 0});
    const Json team = row->value("team", Json(""));
    if (team.is_string()) {
        for (const auto& entry : common::splitList(team.get<std::string>(), "#")) {
            const auto parts = common::splitList(entry, ":");
            const auto unit = parts.size() == 2 ? TableMetaHelper::numberOf(Json(parts[0])) : std::nullopt;
            const auto at = parts.size() == 2 ? TableMetaHelper::numberOf(Json(parts[1])) : std::nullopt;
            if (!unit || !at || *at < 1 || *at > 6) {
                printError("table npc_team row %s: team entry \"%s\" is not unit:position (1 to 6)", teamId.dump(),
                           entry);
                continue;
            }
            positions[static_cast<std::size_t>(*at) - 1] = static_cast<std::int64_t>(*unit);
        }
    }
    fields["team_type"] = std::move(positions);
    return make(fields);
}

}  // namespace qz
