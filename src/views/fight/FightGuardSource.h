#pragma once

#include "lib/Error.h"

namespace qz::fight {

// The player's cards as the battle needs them. The card store fills this at merge time; until then
// the fixture's JsonGuardSource does.
//   card(id): the card's record with its final stats (atk, def, hp, ...), c_skill, h_skill, bone,
//             scale, rgb; nullptr when the store lacks the card.
//   talentInfo(id): list of {active, talent_type, anger}.
//   talentAdditionEffects(id): {c_skill: [skill-effect ids], h_skill: [skill-effect ids]}.
class FightGuardSource {
public:
    virtual ~FightGuardSource() = default;
    virtual const Json* card(long id) const = 0;
    virtual Json talentInfo(long id) const = 0;
    virtual Json talentAdditionEffects(long id) const = 0;
};

}  // namespace qz::fight
