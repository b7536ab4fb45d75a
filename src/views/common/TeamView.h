#pragma once

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// Another player's line-up: the cards in a list, and for the chosen card its level, advance,
// stars, career, stats, outfits in their slots, figure and relations. Options: `roleId`.
// Redraws on every "gotTeamInfo" while it is open.
class TeamView : public ViewStatic<TeamView> {
    QZ_CLASS(TeamView, CCBView)

    static constexpr const char* kLayout = "ccb/common/TeamView.ccbi";

    explicit TeamView(const Json& options = Json::object());

    // Fills the list with the cards (each a CardHead); the first is shown.
    void loadTeam(const Json& cards);
    void showCard(const Json& card);

    Json team = Json::array();

private:
    // Listens to "gotTeamInfo" and asks for the line-up of `roleId`.
    void askTeam();
    void showOutfits(const Json& outfits);
    void showRelations(const Json& relations);
};

}  // namespace qz
