#pragma once

#include "lib/Record.h"

namespace qz {

// The end of the loading: the main city, or the tutorial fight for a role at the first tutorial
// step (while the tutorial fight is part of the build and DEBUG_CLOSE_FIGHTGUIDE is off).
void EnterGame();

// Whether the loading is followed by the tutorial fight for this role.
bool tutorialFightFollows(const Json& rookieId);

// The options of the tutorial fight for a role: {npcteams, myteamid}.
Json tutorialFightOptions(const Json& avatar);

}  // namespace qz
