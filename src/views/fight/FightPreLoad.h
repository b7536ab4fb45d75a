#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/Error.h"
#include "views/fight/FightTables.h"

namespace qz::fight {

// The texture preload every battle scene runs first: the background sheets, each unit's skeleton
// and the effects of its skills, the pets', the extra effects and the dodge effect, loaded one after
// another behind the spinner.
class FightPreLoad {
public:
    // The talent additions {c_skill: [effect ids], h_skill: [...]} of the player's card of a config
    // id; null when the player owns none.
    using Talents = std::function<Json(long configId)>;

    // The image files in load order (each once), from the options completed by the defaults of
    // the battle view; `dodgeVfx` is the vfx id of the dodge effect (0 for none).
    static std::vector<std::string> textures(const Json& params, const FightTables& tables, const Talents& talents,
                                             long dodgeVfx);
    // The client's: the battle's tables, the guard store's cards and SHANBI_VFX.
    static std::vector<std::string> textures(const Json& params);
    // Shows the spinner, loads every texture and its sheet, calls done, then hides the spinner.
    static void load(const Json& params, std::function<void()> done);
};

}  // namespace qz::fight
