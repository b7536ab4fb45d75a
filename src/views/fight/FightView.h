#pragma once

#include <functional>
#include <string>

#include "views/fight/FightUnit.h"
#include "views/fight/FighterNode.h"

namespace qz::fight {

// The battle view operations the flow uses; the scene's view implements them, the headless
// RecordingFightView runs them on virtual time.
class FightView {
public:
    virtual ~FightView() = default;
    virtual void addLeftUnit(int position, const FightUnit& unit) = 0;
    virtual void addRightUnit(int position, const FightUnit& unit) = 0;
    virtual void loadLeftFairySkills(const Json& skills) = 0;
    virtual void setLeftFairy(const FightUnit& pet) = 0;
    virtual void setRightFairy(const FightUnit& pet) = 0;
    virtual void updateRound(int roundIndex, int roundCount) = 0;
    virtual void onFairyEnergyChange(double energy) = 0;
    virtual void performWithDelay(std::function<void()> fn, double seconds) = 0;
    virtual FighterNode* getUnitById(const std::string& id) = 0;
    // The view's "do_fairy_skill" (skill id): a tap on a pet skill icon.
    virtual void onDoFairySkill(std::function<void(long)> handler) = 0;
};

}  // namespace qz::fight
