/*
 * Reads the system settings afresh on each call and caches nothing here.
 */
#include "views/fight/AppFightConfig.h"

#include "lib/App.h"

namespace qz::fight {

FightConfig AppFightConfig::read() {
    return FightConfig::fromSystemConfig(App::system_config());
}

}  // namespace qz::fight
