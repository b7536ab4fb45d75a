#pragma once

#include "views/fight/AppFightEventSink.h"
#include "views/fight/BattleContext.h"

namespace qz::fight {

// The battle's part of the client's start-up, called by main next to Wiring::install() (that one
// sits in a lower layer and cannot see the battle): the client's battle context over the static
// tables and the guard store, the app-bus event sink, and the "SkillModels" row of StoreRegistry,
// whose reset drops the compiled skills and effects and the unit stores.
class BattleWiring {
public:
    static void install();
    static bool installed();
    // The client's one battle context; an Error before install().
    static BattleContext& context();
    // The context with the settings of the `system_config` in force, for a fight about to start.
    static BattleContext& fightContext();
    static AppFightEventSink& events();
};

}  // namespace qz::fight
