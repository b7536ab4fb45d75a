/*
 * Holds the battle state of one unit: its stats, the damage and cures it deals, and the effects it
 * carries. An effect ends when its caster's attack count reaches the count at casting plus the
 * effect's amount. To avoid scanning every unit, the caster keeps a list of its casts sorted by
 * that due number; save() and takeEffect() queue the caster for a check, markDueNow() flags the
 * holders, and removeExpireEffects() takes the effects off. Stat changes go through save(), which
 * enforces the limits and tells the listener.
 */
#include "views/fight/FightUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "views/fight/BattleContext.h"
#include "views/fight/Effect.h"
#include "views/fight/FightRandom.h"
#include "views/fight/FightUnitModels.h"

namespace qz::fight {

int FightUnit::statIndex(std::string_view name) {
    for (int i = 0; i < kStatCount; ++i)
        if (kStatNames[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

// An unknown name is added with value 0 so that a reference can be returned; attributeValue()
// reads without adding.
double& FightUnit::attribute(std::string_view name) {
    const int i = statIndex(name);
    if (i >= 0) return stat[static_cast<std::size_t>(i)];
    auto it = otherStats.find(name);
    if (it == otherStats.end()) it = otherStats.emplace(std::string(name), 0.0).first;
    return it->second;
}

double FightUnit::attributeValue(std::string_view name) const {
    const int i = statIndex(name);
    if (i >= 0) return stat[static_cast<std::size_t>(i)];
    const auto it = otherStats.find(name);
    return it == otherStats.end() ? 0 : it->second;
}

double& FightUnit::attributeOf(const SkillEffectModels& e) {
    // attr_stat is the index of a fixed stat, which saves the search by name. A negative one falls
    // back to the name.
    return e.attr_stat >= 0 ? stat[static_cast<std::size_t>(e.attr_stat)] : attribute(e.attr_name);
}

double FightUnit::attributeOf(const SkillEffectModels& e) const {
    return e.attr_stat >= 0 ? stat[static_cast<std::size_t>(e.attr_stat)] : attributeValue(e.attr_name);
}

Json FightUnit::attributes() const {
    // The table row is only the base: live values are written after it and replace columns of the
    // same name.
    Json j = row ? *row : Json::object();
    for (std::size_t i = 0; i < kStatCount; ++i) j[std::string(kStatNames[i])] = stat[i];
    for (const auto& [k, v] : otherStats) j[k] = v;
    j["id"] = id;
    if (!isFairy) j["position"] = position;
    j["c_skill"] = c_skill;
    j["h_skill"] = h_skill;
    if (isFairy) j["base_skill"] = base_skill;
    if (sid) j["sid"] = sid;
    if (baseMercenaryId) j["baseMercenary.id"] = baseMercenaryId;
    if (baseNpcId) j["baseNpc.id"] = baseNpcId;
    if (baseAnimalId) j["baseAnimal.id"] = baseAnimalId;
    j["isFairy"] = isFairy;
    j["is_own_fairy"] = is_own_fairy;
    Json effects = Json::object();
    for (const EffectInstance& e : take_effects) effects[e.id] = e.toJson();
    j["take_effects"] = std::move(effects);
    j["addition_effects"] = addition_effects;
    return j;
}

void FightUnit::save() {
    // The upper limit is kept at 0 or more because std::clamp needs its bounds in order. Hp 120 of
    // 100 becomes 100, and a negative totalHp gives 0.
    stat[hp] = std::clamp(stat[hp], 0.0, std::max(0.0, stat[totalHp]));
    if (stat[energy] < 0) stat[energy] = 0;
    // Only a fairy's energy stops at 100. Other units may go above it, which getSkillDamage()
    // rewards.
    if (isFairy && stat[energy] > 100) stat[energy] = 100;
    if (!markQueued_ && mayBeDue()) queueMark();
    if (onChange) {
        auto notice = onChange;  // the listener may cast, which saves this unit again
        notice(*this);
    }
}

void FightUnit::addHp(double delta) {
    stat[hp] += delta;
    save();
}

void FightUnit::addEnergy(double delta) {
    stat[energy] += delta;
    save();
}

void FightUnit::addAttackNum() {
    // The count is what due numbers are compared with, so this step can make effects cast by this
    // unit expire.
    stat[attack_num] += 1;
    save();
}

bool FightUnit::hasType(int type) const {
    return Effect::findWithType(take_effects, type) != nullptr;
}

// The scan stops at the first type 1. With types 9 then 1 both flags are set, with 1 then 9 only
// vertigo.
void FightUnit::turnState(bool& vertigo, bool& silence) const {
    vertigo = false;
    silence = false;
    for (const EffectInstance& e : take_effects) {
        const int type = e.effect->effect_type;
        if (type == 1) return void(vertigo = true);
        if (type == 9) silence = true;
    }
}

double FightUnit::getFightPower(const FightConfig& c) const {
    return c.FIGHT_ATTACK_RATE * stat[atk] + c.FIGHT_HP_RATE * stat[hp] + c.FIGHT_MGICDEFENSE_RATE * stat[mdef] +
           c.FIGHT_DEFENSE_RATE * stat[def] + c.FIGHT_SPEED_RATE * stat[sp];
}

// Each test draws even when its chance is not positive, so the draw sequence never depends on stats.
bool FightUnit::canAtk(const FightUnit& t, FightRandom& random) const {
    // With aim 0.9 against dodge 0.2 a draw up to 0.7 hits. Without a positive difference the
    // attack misses whatever is drawn.
    const double p = stat[aim] - t[dodge];
    const double r = random.uniform();
    return p > 0 && r <= p;
}

bool FightUnit::canCrit(const FightUnit& t, FightRandom& random) const {
    return random.uniform() <= stat[crit] - t[ignore_crit];
}

bool FightUnit::canBlock(const FightUnit& t, FightRandom& random) const {
    return random.uniform() <= t[bloking] - stat[ignore_bloking];
}

HitRecord FightUnit::getSkillDamage(const SkillModels& s, const FightUnit& t, FightRandom& random) const {
    HitRecord h;
    getSkillDamage(s, t, random, h);
    return h;
}

// The flags in `h` are only ever set, so the caller must pass a cleared record. The order of the
// random draws is part of the result: moving one changes the fight a seed gives.
void FightUnit::getSkillDamage(const SkillModels& s, const FightUnit& t, FightRandom& random, HitRecord& h) const {
    const bool big = s.is_nb;
    const double base = std::floor(stat[atk] + 0.5);
    const double e = stat[energy];
    // Only an is_nb skill gains from energy: up to 100 nothing, above 100 up to 125 a factor of
    // 1.11, beyond that 1.16.
    const auto bonus = [&](double v) { return !big || e <= 100 ? v : e <= 125 ? v * 1.11 : v * 1.16; };
    h.skill_type = s.type;
    h.base_atk = stat[atk];
    h.damage = base;
    if (s.type == 3) {
        double d = bonus(base * random.between(s.min_hasharm, s.max_hasharm));
        // Flat cure values are added before the rates multiply. A cure of 300 with 30 flat and
        // rates of 0.1 in total gives 363, and 544.5 when critical. Cures stay positive.
        d = (d + stat[cure_value] + t[be_cure_value]) * (1 + stat[cure_rate] + t[be_cure_rate]);
        if (canCrit(t, random)) {
            h.is_crit = true;
            d *= 1.5;
        }
        h.damage = d;
        h.is_cure = true;
        return;
    }
    if (t.isGod()) {
        h.is_god = true;
        h.damage = 0;
        return;
    }
    if (!canAtk(t, random)) {
        h.is_miss = true;
        h.damage = 0;
        return;
    }
    double d = base;
    // A fairy's attack ignores both defences. For others at least a tenth of the attack is left:
    // 500 against a defence of 470 gives 50, not 30.
    if (!isFairy) {
        if (s.type == 1) d = std::max(d - t[def], stat[atk] * 0.1);
        if (s.type == 2) d = std::max(d - t[mdef], stat[atk] * 0.1);
    }
    if (canCrit(t, random)) {
        h.is_crit = true;
        d *= 1.5;
    }
    if (canBlock(t, random)) {
        h.is_block = true;
        d /= 2;
    }
    d = bonus(d * random.between(s.min_hasharm, s.max_hasharm));
    d = d + stat[hurt] - t[avoid];
    // Continuing with 50: critical 75, blocked 37.5, a factor of 1.2 makes 45, and hurt 5 less
    // avoid 10 leaves 40, stored as -40. With avoid 60 the result would be -10, so the tenth of
    // the attack, 50, is used.
    if (d < 1) d = stat[atk] * 0.1;
    h.damage = -d;
}

const std::vector<long>& FightUnit::getAdditionEffects(long skillId) const {
    static const std::vector<long> none;
    if (addition_effects.empty()) return none;
    // The map is keyed by the id as text. Writing it to the stack avoids building a string, and 24
    // characters hold any 64-bit number.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, skillId).ptr;
    const auto it = addition_effects.find(std::string_view(text, static_cast<std::size_t>(end - text)));
    return it == addition_effects.end() ? none : it->second;
}

std::optional<EffectInstance> FightUnit::setEffect(EffectInstance inst, const FightUnit& caster, FightRandom& random) {
    if (!takeEffect(inst, caster, random)) return std::nullopt;
    // takeEffect() changes stats without saving, so whoever calls it directly has to call save()
    // afterwards.
    save();
    return inst;
}

bool FightUnit::takeEffect(EffectInstance& inst, const FightUnit& caster, FightRandom& random) {
    // The probability is in parts of ten thousand. A failed draw leaves both units as they were.
    if (random.uniform() > inst.effect->probability / 10000) return false;
    // Such an effect ends one attack earlier: cast at count 4 with amount 3, it is due at 6 and
    // not at 7.
    if (inst.effect->base_value_type == 3 && inst.effect->occasion == 2) inst.amount -= 1;
    inst.attack_num = caster[attack_num];
    inst.atker_id = caster.id;
    inst.atker_models = caster.parent();
    inst.atker_number = caster.number;
    if (const auto impact = Effect::impactOf(inst, *this)) {
        attributeOf(*inst.effect) += *impact;
        inst.hasImpact = true;
        inst.impact_attribute = inst.effect->attr_name;
        inst.impact_value = *impact;
    }
    // Only casts between units that both belong to a store are indexed, since a holder is found
    // again through its store and number.
    if (caster.parent() && parent_) {
        inst.indexed = true;
        const Cast cast{inst.attack_num + inst.amount, parent_, number, this, parent_->context().unitsGeneration()};
        // Inserting behind equal due numbers keeps the list sorted, which the search in
        // markDueNow() relies on.
        const auto at = std::upper_bound(caster.casts_.begin(), caster.casts_.end(), cast.due,
                                         [](double due, const Cast& c) { return due < c.due; });
        caster.casts_.insert(at, cast);
        caster.castsChanged_ = true;
        if (!caster.markQueued_) caster.queueMark();
        ++indexedEffects_;
    }
    take_effects.push_back(inst);
    return true;
}

std::vector<EffectInstance> FightUnit::refreshEffects() {
    std::vector<EffectInstance> shown;
    refreshEffects(shown);
    return shown;
}

void FightUnit::refreshEffects(std::vector<EffectInstance>& shown) {
    bool changed = false;
    for (EffectInstance& inst : take_effects) {
        if (inst.effect->occasion != 2) continue;
        // The impact is noted on the copy for display only. `shown` is added to, not cleared.
        EffectInstance& copy = shown.emplace_back(inst);
        if (const auto impact = Effect::impactOf(inst, *this)) {
            attributeOf(*inst.effect) += *impact;
            copy.hasImpact = true;
            copy.impact_attribute = inst.effect->attr_name;
            copy.impact_value = *impact;
            changed = true;
        }
        copy.unit_id = id;
    }
    // Saved after the loop, because the listener may cast and add to take_effects while it is
    // being walked.
    if (changed) save();
}

std::vector<EffectInstance> FightUnit::removeExpireEffects() {
    std::vector<EffectInstance> expired;
    removeExpireEffects(expired);
    return expired;
}

void FightUnit::markDueNow() const {
    const double now = stat[attack_num];
    // Only entries due at exactly this number count. With dues 4, 6, 6 and 9 at number 6, the two
    // sixes are looked at.
    auto it =
        std::lower_bound(casts_.begin(), casts_.end(), now, [](const Cast& c, double due) { return c.due < due; });
    bool waiting = false;
    const std::uint64_t generation = parent_->context().unitsGeneration();
    while (it != casts_.end() && it->due == now) {
        // The cached holder pointer counts only for the generation it was found in; after a change
        // it is looked up again by number.
        if (it->generation != generation) {
            it->holder = it->holderModels->findNumber(it->holderNumber);
            it->generation = generation;
        }
        const FightUnit* holder = it->holder;
        if (!holder || holder->isDie()) {
            waiting = true;  // a holder down now, whose effect still waits
            ++it;
            continue;
        }
        // The scan this mark brings removes the effect, so its entry goes.
        holder->expiryDue_ = true;
        it = casts_.erase(it);
    }
    // Nothing is due at this attack number until it moves on or this unit casts again.
    quietAt_ = waiting ? std::numeric_limits<double>::quiet_NaN() : now;
    castsChanged_ = false;
    if (waiting) queueMark();  // asked again at every check until the holder is up or the number moves
}

void FightUnit::queueMark() const {
    if (!parent_) return;  // in no store: no check reaches it
    // Tells save() and takeEffect() that this unit is already waiting, so they do not queue it
    // twice.
    markQueued_ = true;
    parent_->context().queueMark(*this);
}

void FightUnit::removeExpireEffects(std::vector<EffectInstance>& expired) {
    // One pass: what stays moves up over what expired, in application order.
    std::size_t indexed = 0;
    std::size_t kept = 0;
    // The caller's list may already hold effects of other units; only growth past this size means
    // that this unit changed.
    const std::size_t before = expired.size();
    const std::uint64_t generation = parent_->context().unitsGeneration();
    for (std::size_t i = 0; i < take_effects.size(); ++i) {
        EffectInstance& inst = take_effects[i];
        const FightUnit* caster = inst.atker_unit;
        if (inst.atker_generation != generation) {
            caster = inst.atker_models ? inst.atker_models->findNumber(inst.atker_number)
                                       : parent_->context().findUnit(inst.atker_id);
            inst.atker_unit = caster;
            inst.atker_generation = generation;
        }
        // An effect whose caster cannot be found is kept, as is one whose due number differs from
        // the caster's count.
        if (!caster || inst.attack_num + inst.amount != (*caster)[attack_num]) {
            if (inst.indexed) ++indexed;
            // If B of A, B, C expires, A stays put and C moves to place 1. The test avoids moving
            // an element onto itself.
            if (kept != i) take_effects[kept] = std::move(inst);
            ++kept;
            continue;
        }
        // Only effect_time 2 takes its impact back at the end, computed anew from the unit's
        // present state; otherwise the stat change stays.
        if (inst.effect->effect_time == 2)
            if (const auto impact = Effect::impactOf(inst, *this)) attributeOf(*inst.effect) -= *impact;
        expired.push_back(std::move(inst));
        expired.back().unit_id = id;
    }
    take_effects.resize(kept);
    indexedEffects_ = indexed;
    // Cleared before save(), whose listener may cast, so that a mark set meanwhile is not lost.
    expiryDue_ = false;
    if (expired.size() != before) save();
}

}  // namespace qz::fight
