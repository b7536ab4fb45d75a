#include "views/fight/AppFightEventSink.h"

#include "lib/App.h"

namespace qz::fight {

void AppFightEventSink::trigger(const std::string& name, const Json& args) {
    if (const auto bus = App::current()) bus->trigger(name, Args{view, std::any(args)});
}

}  // namespace qz::fight
