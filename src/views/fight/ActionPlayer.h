#pragma once

#include <functional>
#include <memory>

#include "views/fight/ActionRecord.h"

namespace qz::fight {

class FightController;
class FightUnitModels;
class FightView;

// Plays one action record. It raises `onEnd` when its playback is over, then `onNextAttack` to hand
// the turn over, or `onAllEnd` when a side is down and it is the last player running.
class ActionPlayer {
public:
    virtual ~ActionPlayer() = default;
    virtual void start() = 0;
    std::function<void()> onNextAttack;
    std::function<void()> onAllEnd;
    std::function<void()> onEnd;
};

using PlayerFactory = std::function<std::unique_ptr<ActionPlayer>(
    FightController& controller, FightUnitModels& own, FightUnitModels& enemy, FightView& view, ActionRecord&& record)>;

}  // namespace qz::fight
