/*
 * Carries one side's action from the choice of a skill to its playback. doAtk and doSkill settle
 * which skill runs; makeAtk picks the targets, changes hp, energy and effects in the models at
 * once and writes the results into an ActionRecord; playActions passes that record to the
 * controller. The models are therefore already past the action when its playback is requested.
 * Shuffles and damage rolls draw on the random source of the BattleContext, so reordering those
 * steps changes the results.
 */
#include "views/fight/TeamController.h"

#include <algorithm>

#include "views/fight/BattleContext.h"
#include "views/fight/Effect.h"
#include "views/fight/FightController.h"

namespace qz::fight {

TeamController::TeamController(FightController& c, FightUnitModels& m, FightView& v)
    : models(m), view(v), controller(c) {}

FightUnit* TeamController::getMember(int position) const {
    FightUnit* u = models.findWithIndex(position);
    return u && !u->isDie() ? u : nullptr;
}

std::vector<FightUnit*> TeamController::getTargets(const FightUnit& a, int range, double num) const {
    std::vector<FightUnit*> out;
    getTargets(a, range, num, out);
    return out;
}

void TeamController::getTargets(const FightUnit& a, int range, double num, std::vector<FightUnit*>& out) const {
    // A num of zero or less means one target, and a fraction is cut off: 2.9 gives 2.
    const std::size_t n = num <= 0 ? 1 : static_cast<std::size_t>(num);
    const int line = a.isFairy ? 2 : (a.position % 2 == 1 ? 1 : 2);
    out.clear();
    const auto take = [&] {
        if (out.size() > n) out.resize(n);
    };
    // A pet is never among the living members, so they are the ordinary units.
    switch (range) {
        // Takes the first pair with a living unit, the attacker's own line first. An attacker at 3
        // tries 1, then 2, and goes on to 3 and 4 only when both are down.
        case 1:
            for (int g = 0; g < 3; ++g) {
                FightUnit* first = getMember(g * 2 + line);
                FightUnit* second = getMember(g * 2 + 3 - line);
                if (!first && !second) continue;
                if (first) out.push_back(first);
                if (second) out.push_back(second);
                take();
                return;
            }
            return;
        case 2:
            models.members(out);
            models.context().random().shuffle(out);
            take();
            return;
        case 3: {
            int picked = 1;
            for (int g = 0, found = 0; g < 3 && !found; ++g)
                for (int l : {line, 3 - line})
                    if (getMember(g * 2 + l)) {
                        picked = l;
                        found = 1;
                        break;
                    }
            for (int g = 0; g < 3; ++g)
                if (FightUnit* u = getMember(g * 2 + picked)) out.push_back(u);
            take();
            return;
        }
        // Takes every living unit; num has no say here.
        case 4:
            models.members(out);
            return;
        case 5: {
            models.members(out);
            const auto share = [](const FightUnit* u) {
                return (*u)[FightUnit::totalHp] > 0 ? (*u)[FightUnit::hp] / (*u)[FightUnit::totalHp] : 0.0;
            };
            // Lowest share of hp first. The sort is stable, so equal shares keep the order of the
            // member list, and a unit with no total hp counts as share 0.
            sortUnits(out, [&](FightUnit* x, FightUnit* y) { return share(x) < share(y); });
            take();
            return;
        }
        default:
            return;
    }
}

bool TeamController::doAtk(FightUnit& unit, TeamController& enemy) {
    if (unit.isDie()) return false;
    bool vertigo = false;
    bool silence = false;
    // Asked before any skill is looked at: vertigo costs the whole turn, silence only rules out
    // h_skill.
    unit.turnState(vertigo, silence);
    if (vertigo) return false;
    BattleContext& ctx = models.context();
    if (!silence) {
        // A negative anger is a cost, so energy 100 with anger -100 just passes. Once h_skill can
        // be paid, finding no target ends the turn; c_skill is not tried instead.
        if (const SkillModels* h = ctx.skill(unit.h_skill); h && unit[FightUnit::energy] + h->anger >= 0) {
            std::optional<ActionRecord> record = makeAtk(unit, enemy, *h);
            if (!record) return false;
            record->advance_skill = true;
            playActions(std::move(*record), enemy, &unit);
            return true;
        }
    }
    const SkillModels* c = ctx.skill(unit.c_skill);
    if (!c) return false;
    std::optional<ActionRecord> record = makeAtk(unit, enemy, *c);
    if (!record) return false;
    playActions(std::move(*record), enemy, &unit);
    return true;
}

bool TeamController::doSkill(FightUnit& pet, TeamController& target, long skillId) {
    // Needs target.enemyTeam to be set. Both sides must still have someone standing, so a pet
    // cannot cast into a finished fight.
    if (target.isAllDie() || target.enemyTeam->isAllDie()) return false;
    const SkillModels* s = models.context().skill(skillId);
    if (!s || pet[FightUnit::energy] + s->anger < 0) return false;
    std::optional<ActionRecord> record = makeAtk(pet, target, *s);
    if (!record) return false;
    record->advance_skill = true;
    record->user_trigger = true;
    playActions(std::move(*record), target, &pet);
    return true;
}

std::optional<ActionRecord> TeamController::makeAtk(FightUnit& a, TeamController& enemy, const SkillModels& s) {
    BattleContext& ctx = models.context();
    // Type 3 skills are aimed at the caster's own side.
    TeamController& picked = s.type == 3 ? *this : enemy;
    BattleContext::UnitList targetList(ctx);
    const std::vector<FightUnit*>& targets = *targetList;
    picked.getTargets(a, s.range, s.num, *targetList);
    // One record, returned in place.
    std::optional<ActionRecord> made;
    // Leaves before anything has changed: without a target no energy is spent, the pet gains
    // nothing and no damage is rolled.
    if (targets.empty()) return made;
    if (FightUnit* pet = models.getFairy(); pet && pet != &a) {
        // May cast the pet's skill at once, before this action's rolls.
        (*pet)[FightUnit::energy] += ctx.config.FIGHT_ANIMAL_ADD_ANGER;
        pet->save();
    }
    ActionRecord& record = made.emplace();
    ctx.takeRecord(record);
    std::vector<HitRecord>& hits = record.under_atkers;
    hits.reserve(targets.size());
    for (FightUnit* t : targets) {
        HitRecord& h = hits.emplace_back();
        a.getSkillDamage(s, *t, ctx.random(), h);
        t->addHp(h.damage);
        h.id = t->id;
        h.skill_id = s.id;
        // Read after addHp, so the record holds the target's state after this hit, which playback
        // can no longer take from the models.
        h.hp = (*t)[FightUnit::hp];
        h.is_die = t->isDie();
    }
    if (s.is_nb)
        a[FightUnit::energy] = 0;
    else
        a[FightUnit::energy] += s.anger;
    a.save();
    const std::vector<const SkillEffectModels*>& effects = ctx.skillEffectsOf(a, s);
    // Only a side-wide effect reads the living members: no list to make for the others.
    const bool sideWide = std::any_of(effects.begin(), effects.end(), [](auto* e) { return e->effect_scope == 2; });
    BattleContext::UnitList members(ctx);
    if (sideWide) models.members(*members);
    Effect::distribute(ctx, s, effects, a, *members, targets, hits, record.take_effects);
    // Runs after the new effects are handed out, so the expiry check sees the holders as this
    // action leaves them.
    removeExpireEffects(record.less_effects, enemy);
    record.atker_id = a.id;
    record.skill_id = s.id;
    record.skill_name = s.name;
    record.add_energy = s.anger;
    return made;
}

// Only the holders the casters' expiry index marks (or whose effects the index lacks) are scanned:
// this side's, then the enemy's.
void TeamController::removeExpireEffects(std::vector<EffectInstance>& out, TeamController& enemy) {
    BattleContext& ctx = models.context();
    // A mark left on a holder that was not scanned (no effects left) only costs one scan later.
    ctx.markDueCasters();
    // Entries for this side come first in the output, then the enemy's.
    for (const FightUnitModels* side : {&models, &enemy.models})
        for (const auto& u : side->units()) {
            if (!u->mayExpire() || u->take_effects.empty() || u->isDie()) continue;
            u->removeExpireEffects(out);
        }
}

void TeamController::refreshEffects(std::vector<EffectInstance>& out) {
    for (const auto& owned : models.units()) {
        FightUnit& u = *owned;
        // Marks where this unit's entries begin in the shared list. With 3 entries already there
        // and 2 added, only indexes 3 and 4 are shown on its node.
        const std::size_t first = out.size();
        u.refreshEffects(out);
        if (out.size() == first) continue;
        FighterNode* node = view.getUnitById(u.id);
        // The model is refreshed and the entries stay in the list even when the view has no node
        // for the unit.
        if (!node) continue;
        for (std::size_t i = first; i < out.size(); ++i) {
            const EffectInstance& kept = out[i];
            node->showEffectInfo(kept);
            if (kept.hasImpact && kept.impact_attribute == "hp") {
                node->addHp(kept.impact_value);
                if (node->isDie()) node->play("Dead", [node] { node->hide(); });
            }
        }
    }
}

void TeamController::playActions(ActionRecord&& record, TeamController& enemy, const FightUnit* actor) {
    controller.play(*this, enemy, std::move(record), actor);
}

}  // namespace qz::fight
