#pragma once

#include <functional>
#include <string>

#include "platform/scene/Node.h"

namespace qz::fight {

// What a wave's entry asks of a fighter on the battle view (the fighter node implements it).
class FightEntryFighter {
public:
    virtual ~FightEntryFighter() = default;
    virtual platform::Node& node() = 0;
    virtual bool isBoss() const = 0;  // the unit's is_boss is 1
    virtual long npcId() const = 0;   // the unit's "baseNpc.id"; 0 without one
    // The animation's length; 0 when the figure has no such animation.
    virtual double animationDuration(const std::string& name) const = 0;
    // Plays the animation; `done` when it ends (at once for one the figure lacks).
    virtual void play(const std::string& name, std::function<void()> done = {}) = 0;
    virtual void setBarsVisible(bool visible) = 0;
};

}  // namespace qz::fight
