#pragma once

#include <string_view>

#include "lib/Error.h"

namespace qz::fight {

// The static rows the battle reads ("npc", "npc_team", "animal", "skill", "skill_effect", "attr",
// "vfx"). A row that does not exist is nullptr; the loaders turn that into an error naming it.
class FightTables {
public:
    virtual ~FightTables() = default;
    virtual const Json* row(std::string_view table, long id) const = 0;
};

}  // namespace qz::fight
