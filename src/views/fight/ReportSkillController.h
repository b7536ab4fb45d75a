#pragma once

#include <memory>

#include "platform/Json.h"
#include "views/fight/SkillPlayback.h"

namespace qz::fight {

// Plays one attack unit of a server fight report on the battle screen, on the fighter nodes alone
// (attackerId, baseSkillId, attackEffects, buffEffects, lessEffects). Events: "next_attack" and
// "play_end".
class ReportSkillController : public SkillPlayback {
    QZ_CLASS(ReportSkillController, SkillPlayback)

    static constexpr double kNoHitDelay = 0.2;

    // "pvp_skill_1", ... for the app's lifetime. A skill id without a row is a qz::Error.
    static std::shared_ptr<ReportSkillController> create(qz::FightView& view, Json data);
    static void addSkill(const std::shared_ptr<ReportSkillController>& player);

    ReportSkillController(qz::FightView& view, Json data, const SkillModels& skill);
    const Json& data() const { return data_; }

    // An attack unit without hits shows its effects and hands on 0.2 s later.
    void startReport();

protected:
    double actorEnergy() const override;
    void noProjectile() override;
    void applyHit(const Target& target, Hero& node) override;
    bool godWord(const Target& target, const Hero& node) const override;
    void targetDown(const Target&) override {}
    void showEffects() override;
    void beforeEnd() override { removeMarks(); }
    bool mayHandOn() const override;
    void finish() override;
    std::string_view listName() const override { return "ReportSkillController"; }

private:
    void removeMarks();
    Json data_;
};

}  // namespace qz::fight
