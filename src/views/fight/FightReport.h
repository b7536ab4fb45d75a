#pragma once

#include <string>

#include "lib/Error.h"

namespace qz {

// The fight report the server pushes ("FIGHT.callFromServer100") is outside input: it is checked
// whole before anything of it is shown.
class FightReport {
public:
    // "" when the report can be played, else what is wrong with it.
    static std::string check(const Json& report);
    // A fighter's id as the view's units carry it ("" for an id that is no number or text).
    static std::string fid(const Json& id);
    // A fighter's table row: "animal" for a pet, else "mercenary" or "npc"; null when none has it.
    static Json row(const Json& fighter);
    static bool isPet(const Json& fighter);
    // A pet's skill entry names a skill (an id of 0 is an empty place).
    static bool hasSkillId(const Json& skill);
};

}  // namespace qz
