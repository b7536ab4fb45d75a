#pragma once

#include "views/fight/FightConfig.h"

namespace qz::fight {

// The client's side of the battle settings: the seven keys from App::system_config().
class AppFightConfig {
public:
    static FightConfig read();
};

}  // namespace qz::fight
