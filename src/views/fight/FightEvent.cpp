/*
 * Translates a typed fight event into the name and JSON arguments used on the app bus, both chosen
 * by `kind` alone.
 */
#include "views/fight/FightEvent.h"

#include <array>

namespace qz::fight {

const std::string& FightEvent::name() const {
    // Indexed by the enum's value, so the texts must stay in the order of `Kind`.
    static const std::array<std::string, 5> names = {"fight_fairy_can_skill", "fairy_skill_before", "fairy_skill_after",
                                                     "boss_skill_before", "boss_skill_after"};
    return names[static_cast<std::size_t>(kind)];
}

Json FightEvent::args() const {
    switch (kind) {
        case Kind::FairyCanSkill:
            return Json{{"energy", energy}};
        case Kind::FairySkillBefore:
        case Kind::FairySkillAfter:
            return Json{{"own", own}};
        default:
            return Json::object();
    }
}

}  // namespace qz::fight
