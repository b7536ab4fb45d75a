#pragma once

#include <functional>
#include <string>

#include "views/fight/EffectInstance.h"

namespace qz::fight {

// What the flow asks of a fighter on the battle view.
class FighterNode {
public:
    virtual ~FighterNode() = default;
    virtual void showEffectInfo(const EffectInstance& shown) = 0;
    virtual void addHp(double value) = 0;
    virtual bool isDie() const = 0;
    virtual void play(const std::string& animation, std::function<void()> done) = 0;
    virtual void hide() = 0;
    virtual void showState(const std::string& attribute, double value) = 0;
    // An effect played once on the node's parent, anchored at its bottom centre, `below` units under
    // the node's position and one z-order below it.
    virtual void playVfxBelow(const std::string& vfx, double below) = 0;
};

}  // namespace qz::fight
