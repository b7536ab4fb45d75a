#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Node.h"
#include "views/fight/FightUnit.h"
#include "views/fight/FighterNode.h"

namespace qz {

// How the battle screen makes its fighters: a scene node that is also the flow's fighter.
// The client's start-up fills the screen's factory (BattleWiring); a screen may be given its own.
class FighterFactory {
public:
    class Made {
    public:
        platform::NodePtr node;
        fight::FighterNode* fighter = nullptr;  // owned by `node`
    };
    // The unit's record with `enemy` set for the right side.
    std::function<Made(const fight::FightUnit& unit, bool enemy)> make;
    // Shows or hides the fighter's hp bar widget.
    std::function<void(platform::Node& node, bool visible)> setBarsVisible;
    // The length of one of the fighter's animations; 0 when its figure has none (left empty: 0).
    std::function<double(platform::Node& node, const std::string& animation)> animationDuration;

    // Scales the fighter's figure (x negative: mirrored); left empty, the node itself is scaled.
    std::function<void(platform::Node& node, double sx, double sy)> setScale;

    bool valid() const { return make && setBarsVisible; }
};

}  // namespace qz
