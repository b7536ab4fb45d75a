/*
 * Turns the `system_config` JSON into a FightConfig, reading each of its seven fields through one
 * tolerant number reader. A bad value throws before any config is returned, so a caller never sees
 * a half-filled one.
 */
#include "views/fight/FightConfig.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qz::fight {

namespace {

// A text counts only if strtod consumes it to its last character with a finite result: "1.5" gives
// 1.5, while "1.5x", "" and "1e999" all reach the throw.
double read(const Json& system, const char* key) {
    const auto it = system.find(key);
    if (it == system.end() || it->is_null()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        char* stop = nullptr;
        errno = 0;
        const double v = std::strtod(s.c_str(), &stop);
        if (!s.empty() && stop == s.c_str() + s.size() && errno == 0 && std::isfinite(v)) return v;
    }
    throw Error(std::string("system_config ") + key + ": " + it->dump() + " is no number");
}

}  // namespace

FightConfig FightConfig::fromSystemConfig(const Json& system) {
    FightConfig c;
    c.FIGHT_ATTACK_RATE = read(system, "FIGHT_ATTACK_RATE");
    c.FIGHT_HP_RATE = read(system, "FIGHT_HP_RATE");
    c.FIGHT_MGICDEFENSE_RATE = read(system, "FIGHT_MGICDEFENSE_RATE");
    c.FIGHT_DEFENSE_RATE = read(system, "FIGHT_DEFENSE_RATE");
    c.FIGHT_SPEED_RATE = read(system, "FIGHT_SPEED_RATE");
    c.FIGHT_MAX_BOUTS = read(system, "FIGHT_MAX_BOUTS");
    c.FIGHT_ANIMAL_ADD_ANGER = read(system, "FIGHT_ANIMAL_ADD_ANGER");
    return c;
}

}  // namespace qz::fight
