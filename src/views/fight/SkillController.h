#pragma once

#include <memory>
#include <string>

#include "views/fight/ActionPlayer.h"
#include "views/fight/ActionRecord.h"
#include "views/fight/SkillPlayback.h"

namespace qz::fight {

class FightUnit;

// Plays one action the fight controller decided on the battle screen. Events: "next_attack" (the
// turn goes on), "end" (the action has finished showing), then "all_end" when a side is all down
// and no other player of this class is running.
class SkillController : public SkillPlayback {
    QZ_CLASS(SkillController, SkillPlayback)

    class Options {
    public:
        FightController* controller = nullptr;
        FightUnitModels* team_models = nullptr;
        FightUnitModels* enemy_team_models = nullptr;
        qz::FightView* view = nullptr;
        ActionRecord data;
    };

    // "skill_1", "skill_2", ... for the app's lifetime.
    static std::shared_ptr<SkillController> create(Options options);
    // Registers the player in the class's running list and starts it.
    static void addSkill(const std::shared_ptr<SkillController>& player);
    // The screen's players for the fight controller; the screen's view must be a qz::FightView.
    static PlayerFactory factory();

    FightUnit* atk_model = nullptr;
    const ActionRecord& data() const { return options_.data; }

    explicit SkillController(Options options, const SkillModels& skill);

protected:
    bool actorGone() const override;
    bool actorIsPet() const override;
    double actorEnergy() const override;
    void applyHit(const Target& target, Hero& node) override;
    bool godWord(const Target& target, const Hero& node) const override;
    void targetDown(const Target& target) override;
    void showEffects() override;
    void finish() override;
    std::string_view listName() const override { return "SkillController"; }

private:
    Options options_;
};

}  // namespace qz::fight
