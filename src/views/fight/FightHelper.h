#pragma once

#include <functional>
#include <string>

#include "platform/scene/Node.h"

namespace qz::fight {

class Hero;

// The fighter-side steps of one action: attack pose, dodge, hit reaction, projectiles and effects
// placed at skeleton points. Skill rows come from the "skill" table by id.
class FightHelper {
public:
    using Done = std::function<void()>;

    static constexpr double kDodge = 80;
    static constexpr double kDodgeTime = 0.2;

    static void playMissAnim(Hero& unit);
    static void playAtkAnim(Hero& unit, long skillId);
    static platform::NodePtr playVfxFromUnit(Hero& unit, const platform::Vec2& from, long vfxId,
                                             const std::string& column);
    static platform::NodePtr playVfxToUnit(Hero& unit, long vfxId, const std::string& column);
    static void playFlyVFXTo(Hero& unit, long skillId, const platform::Vec2& to, Done done);
    static void playFlyVFXToUnit(Hero& caster, const Hero& target, long skillId, Done done);
    // done comes only for a death, after which the unit is hidden.
    static void playHitAnim(Hero& unit, bool dead, Done done);
};

}  // namespace qz::fight
