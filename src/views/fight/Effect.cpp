/*
 * Turns a skill's effects into instances on units and computes what an instance is worth.
 * `distribute` walks the effects in order and picks receivers by scope: the caster, random units
 * other than the caster, or random targets that were hit. Each instance carries the damage it may
 * later be measured by, which `impactOf` reads back. Shuffles and effect ids come from the shared
 * context, so changing the order of draws changes the later results of a seeded fight.
 */
#include "views/fight/Effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "views/fight/BattleContext.h"
#include "views/fight/FightUnit.h"

namespace qz::fight {

std::optional<std::pair<std::string, int>> Effect::getImpactAttribute(const SkillEffectModels& e) {
    if (e.baseAttrId == 0 || e.attr_name.empty()) return std::nullopt;
    // A `changeType` other than 1 or 2 gives sign 0, which still counts as a result.
    return std::make_pair(e.attr_name, e.changeType == 1 ? 1 : e.changeType == 2 ? -1 : 0);
}

std::optional<std::pair<double, std::string>> Effect::getImpactValue(const EffectInstance& inst, const FightUnit& u) {
    const auto value = impactOf(inst, u);
    if (!value) return std::nullopt;
    return std::make_pair(*value, inst.effect->attr_name);
}

std::optional<double> Effect::impactOf(const EffectInstance& inst, const FightUnit& u) {
    const SkillEffectModels& e = *inst.effect;
    if (e.baseAttrId == 0 || e.attr_name.empty()) return std::nullopt;
    const double sign = e.changeType == 1 ? 1 : e.changeType == 2 ? -1 : 0;
    // With `changeType` 2 and `base_value` 0.1, an attribute of 500 gives -50 in case 2. Case 3
    // takes the size of the damage whatever its sign. An unlisted type yields no value, which
    // differs from a value of 0.
    switch (e.base_value_type) {
        case 1:
            return sign * e.base_value;
        case 2:
            return sign * u.attributeOf(e) * e.base_value;
        case 3:
            return sign * std::fabs(inst.damage) * e.base_value;
        default:
            return std::nullopt;
    }
}

const EffectInstance* Effect::findWithType(const std::vector<EffectInstance>& effects, int type) {
    for (const EffectInstance& e : effects)
        if (e.effect->effect_type == type) return &e;
    return nullptr;
}

std::vector<EffectInstance> Effect::distribute(BattleContext& ctx, const SkillModels& skill,
                                               const std::vector<const SkillEffectModels*>& effects, FightUnit& caster,
                                               const std::vector<FightUnit*>& members,
                                               const std::vector<FightUnit*>& targets,
                                               const std::vector<HitRecord>& hits) {
    std::vector<EffectInstance> applied;
    distribute(ctx, skill, effects, caster, members, targets, hits, applied);
    return applied;
}

void Effect::distribute(BattleContext& ctx, const SkillModels& skill,
                        const std::vector<const SkillEffectModels*>& effects, FightUnit& caster,
                        const std::vector<FightUnit*>& members, const std::vector<FightUnit*>& targets,
                        const std::vector<HitRecord>& hits, std::vector<EffectInstance>& applied) {
    if (effects.empty()) return;
    // An upper bound on what the loop below appends: an effect reaches at most one caster, or as
    // many units as the longer list has.
    applied.reserve(applied.size() +
                    effects.size() * std::max<std::size_t>(1, std::max(targets.size(), members.size())));
    FightRandom& random = ctx.random();
    const auto count = [](double n, std::size_t size) {
        // Drops the fraction and caps at the list: 2.7 with five candidates gives 2, and 7 gives
        // 5.
        return n <= 0 ? std::size_t{0} : std::min(size, static_cast<std::size_t>(n));
    };
    // Each instance is made in its place in `applied` and held by its target from there; a failed
    // chance takes it back. The shown form adds the side and the target (the held one has neither).
    const auto take = [&](FightUnit& target, EffectInstance& made, bool own) {
        // Scope 1 passes a local instance, which is moved into `applied` here; scopes 2 and 3 pass
        // the last entry itself, recognised by its address.
        EffectInstance& shown =
            !applied.empty() && &made == &applied.back() ? made : applied.emplace_back(std::move(made));
        if (!target.takeEffect(shown, caster, random)) {
            applied.pop_back();
            return;
        }
        shown.is_own = own;
        shown.unit_id = target.id;
        target.save();
    };
    for (const SkillEffectModels* e : effects) {
        EffectInstance inst;
        inst.effect = e;
        // The counter moves even if nobody receives the effect: a scope 2 effect given to two
        // units uses three numbers, one here and two for the copies.
        inst.amount = e->amount;
        // Every effect draws an id; scopes 2 and 3 show copies with ids of their own.
        ctx.nextEffectId(e->effect_scope == 1 ? &inst.id : nullptr);
        if (e->effect_scope == 1) {
            // The caster's instance carries the sum of all hits: 120 and 80 give 200, so a
            // `base_value` of 0.5 in case 3 of `impactOf` is worth 100.
            for (const HitRecord& h : hits) inst.damage += h.damage;
            take(caster, inst, true);
        } else if (e->effect_scope == 2) {
            // On loan: a pet's cast may nest inside `take` and distribute its own effects.
            BattleContext::UnitList candidates(ctx);
            for (FightUnit* u : skill.type == 3 ? targets : members)
                if (u != &caster) candidates->push_back(u);
            random.shuffle(*candidates);
            // Taking the first n of a shuffled list picks n different entries at random.
            for (std::size_t i = 0, n = count(e->effect_num, candidates->size()); i < n; ++i) {
                EffectInstance& copy = applied.emplace_back();
                copy.effect = e;
                copy.amount = e->amount;
                ctx.nextEffectId(&copy.id);
                take(*(*candidates)[i], copy, true);
            }
        } else if (e->effect_scope == 3) {
            // A store holds a handful of units: the order fits on the stack.
            std::array<std::size_t, 16> onStack{};
            std::vector<std::size_t> onHeap;
            std::span<std::size_t> order(onStack.data(), targets.size());
            if (targets.size() > onStack.size()) {
                onHeap.resize(targets.size());
                order = onHeap;
            }
            // Indices are shuffled rather than units, because `hits[i]` belongs to `targets[i]`;
            // `hits` must be at least as long as `targets`.
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
            random.shuffle(order);
            for (std::size_t k = 0, n = count(e->effect_num, order.size()); k < n; ++k) {
                FightUnit* t = targets[order[k]];
                const HitRecord& h = hits[order[k]];
                // A skipped target still uses up its place: with `effect_num` 2, one miss among
                // the two drawn leaves one receiver, and no other target is drawn instead.
                if (t->isGod() || h.is_miss) continue;
                EffectInstance& copy = applied.emplace_back();
                copy.effect = e;
                copy.amount = e->amount;
                ctx.nextEffectId(&copy.id);
                copy.damage = h.damage;
                take(*t, copy, false);
            }
        }
    }
}

}  // namespace qz::fight
