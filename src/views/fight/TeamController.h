#pragma once

#include <optional>
#include <vector>

#include "views/fight/ActionRecord.h"
#include "views/fight/FightUnitModels.h"
#include "views/fight/FightView.h"

namespace qz::fight {

class FightController;

// One side of a fight: chooses its units' skills and targets, rolls actions and plays them.
class TeamController {
public:
    TeamController(FightController& controller, FightUnitModels& models, FightView& view);

    FightUnitModels& models;
    FightView& view;
    FightController& controller;
    TeamController* enemyTeam = nullptr;

    // The unit's turn; false when it passes (down, stunned, or its skill finds no target).
    bool doAtk(FightUnit& unit, TeamController& enemy);
    // A pet skill outside the turn order; false when nothing is cast.
    bool doSkill(FightUnit& pet, TeamController& target, long skillId);
    // The decided action, or nothing when the skill finds no target.
    std::optional<ActionRecord> makeAtk(FightUnit& attacker, TeamController& enemy, const SkillModels& skill);
    void playActions(ActionRecord&& record, TeamController& enemy, const FightUnit* actor = nullptr);
    // Picks among this side's living units.
    std::vector<FightUnit*> getTargets(const FightUnit& attacker, int range, double num) const;
    // The same into `out` (emptied first).
    void getTargets(const FightUnit& attacker, int range, double num, std::vector<FightUnit*>& out) const;
    // Round start: shows each unit's re-applied effects; returns them for the fight's log.
    // Both append to `out`; the expiry check covers this side, then `enemy`.
    void refreshEffects(std::vector<EffectInstance>& out);
    void removeExpireEffects(std::vector<EffectInstance>& out, TeamController& enemy);
    bool isAllDie() const { return models.isAllDie(); }
    FightUnit* getMember(int position) const;
    // A stable sort for the handful of units a side or a round holds, in place: std::stable_sort
    // takes a buffer from the heap on every call.
    template <class Less>
    static void sortUnits(std::vector<FightUnit*>& units, Less less) {
        for (std::size_t i = 1; i < units.size(); ++i) {
            FightUnit* u = units[i];
            std::size_t j = i;
            for (; j > 0 && less(u, units[j - 1]); --j) units[j] = units[j - 1];
            units[j] = u;
        }
    }
};

}  // namespace qz::fight
