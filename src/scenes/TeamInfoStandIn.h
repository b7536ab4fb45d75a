#pragma once

#include "lib/Error.h"

namespace qz {

// Until the guard store asks the server for another role's line-up ("MERCENARY.openMercenaryUI"),
// the line-up screen's hooks answer at once with a fixed team, raised as "gotTeamInfo" on the
// guard store.
class TeamInfoStandIn {
public:
    // Fills ScreenHooks getTeamInfo and teamInfoEvents.
    static void install();
    // The fixed team: two cards with their outfits and relations.
    static Json team(const Json& roleId);
};

}  // namespace qz
