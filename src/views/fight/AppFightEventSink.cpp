/*
 * Forwards each event to the app bus under its name, arguments wrapped in `std::any`.
 */
#include "views/fight/AppFightEventSink.h"

#include "lib/App.h"

namespace qz::fight {

void AppFightEventSink::trigger(const FightEvent& event) {
    if (const auto bus = App::current()) bus->trigger(event.name(), Args{view, std::any(event.args())});
}

}  // namespace qz::fight
