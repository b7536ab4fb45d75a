#pragma once

#include "lib/Error.h"

namespace gameserver {

// The records of the pushes the in-game dispatcher applies, on the rows of the shipped tables, for
// the tests and the development server (send them with GameServer::push).
class PushFixtures {
public:
    static qz::Json outfits();                                                // OUTFIT.callFromServer101: a new sword
    static qz::Json mercenaries();                                            // MERCENARY.callFromServer100: a new card
    static qz::Json fight(const qz::Json& victory, const qz::Json& failure);  // FIGHT.callFromServer100
    // FIGHT.callFromServer100, a whole fight: two guards and a pet (fid 19, three bonuses) on the left
    // against two npcs and a pet (fid 29, five bonuses); bout 1 with a crit, a miss, the left pet's
    // skill and an effect mark that bout 2 removes, an empty bout 2, bout 3 with a block and a unit
    // without attackEffects.
    static qz::Json replay(const qz::Json& victory, const qz::Json& failure);
    static qz::Json lottery();                                  // FIGHT.callFromServer101: rows 5, 8, 5
    static qz::Json gold(int coin, int userMoney, int vipExp);  // ROLE.callFromServer101
    static qz::Json exp(const qz::Json& leaderId, int level);   // ROLE.callFromServer104
    static qz::Json rookie(int rookieId);                       // ROLE.callFromServer106
    static qz::Json otherLogin();                               // LOGIN.callFromServer100
};

}  // namespace gameserver
