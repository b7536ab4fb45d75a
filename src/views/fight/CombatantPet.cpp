/*
 * Reads the combatant pet anew on each call.
 */
#include "views/fight/CombatantPet.h"

#include "models/FairyModels.h"

namespace qz::fight {

Json CombatantPet::record() {
    const auto pet = FairyModels::getCombatant();
    if (!pet) return nullptr;
    // `skills` is added to this local value, so the pet's own columns stay as they are.
    Json fields = pet->attributes();
    fields["skills"] = pet->getSkills();
    return fields;
}

Json CombatantPet::upInfo() {
    const auto pet = FairyModels::getCombatant();
    return pet ? pet->getUpInfo() : Json();
}

}  // namespace qz::fight
