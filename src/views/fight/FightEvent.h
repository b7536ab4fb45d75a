#pragma once

#include <string>

#include "lib/Error.h"

namespace qz::fight {

// One app event the fight raises, typed: its name and its JSON arguments are made only for a sink
// that asks (the app bus does; the headless fight's recording sink keeps the typed form).
class FightEvent {
public:
    enum class Kind { FairyCanSkill, FairySkillBefore, FairySkillAfter, BossSkillBefore, BossSkillAfter };
    Kind kind = Kind::FairyCanSkill;
    bool own = false;   // FairySkillBefore/After: the player's pet
    double energy = 0;  // FairyCanSkill: the pet's energy

    // "fight_fairy_can_skill", "fairy_skill_before", "fairy_skill_after", "boss_skill_before",
    // "boss_skill_after".
    const std::string& name() const;
    // {energy}, {own}, {own}, {}, {}.
    Json args() const;
};

}  // namespace qz::fight
