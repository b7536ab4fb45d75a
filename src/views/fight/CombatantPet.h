#pragma once

#include "lib/Error.h"

namespace qz::fight {

// The player's pet for a fight, from the pet store's combatant (FairyModels): its columns with
// `skills` ([{id, lock, unlockLv}], `getSkills`) as HeroModels.setFairy takes them, and its bonuses
// (`getUpInfo`) as playAnimalAttrUpVfx shows them. Both are null when no pet fights.
class CombatantPet {
public:
    static Json record();
    static Json upInfo();
};

}  // namespace qz::fight
