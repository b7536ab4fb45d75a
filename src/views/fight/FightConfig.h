#pragma once

#include "lib/Error.h"

namespace qz::fight {

// The seven server settings the battle reads (keys of `system_config`).
class FightConfig {
public:
    double FIGHT_ATTACK_RATE = 0;
    double FIGHT_HP_RATE = 0;
    double FIGHT_MGICDEFENSE_RATE = 0;
    double FIGHT_DEFENSE_RATE = 0;
    double FIGHT_SPEED_RATE = 0;
    double FIGHT_MAX_BOUTS = 0;
    double FIGHT_ANIMAL_ADD_ANGER = 0;

    // A missing key reads 0; a value that is neither a number nor a numeric text is an error.
    // The client reads `App::system_config()` (AppFightConfig); the engine never includes the app.
    static FightConfig fromSystemConfig(const Json& system);
};

}  // namespace qz::fight
