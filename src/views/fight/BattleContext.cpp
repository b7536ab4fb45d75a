/*
 * Holds what a run of battles shares: it compiles skill and effect rows on first use, numbers
 * units and effects, and recycles the lists that actions fill. Compiled skills and the per-unit
 * effect lists both point into the effect cache, so `forgetTables` drops them together. Lists go
 * out on loan and come back emptied with their capacity kept. `snapshot` and `restore` cover the
 * units, combat values and counters, but neither the random source nor the caches.
 */
#include "views/fight/BattleContext.h"

#include <charconv>

namespace qz::fight {

// The tables are held by reference and the guards by pointer, so both must outlive the context.
BattleContext::BattleContext(const FightTables& t, const FightGuardSource* g, FightConfig c, std::uint64_t seed)
    : tables(t), guards(g), config(c), HeroModels(*this, "HeroModels"), NpcModels(*this, "NpcModels"), seeded_(seed) {
    HeroModels.enemyModels = &NpcModels;
    NpcModels.enemyModels = &HeroModels;
}

long BattleContext::nextUnitNumber(const FightUnitModels& store) {
    // Stores are told apart by address: one that is not this context's HeroModels draws from the
    // npc counter.
    return &store == &HeroModels ? ++heroCounter_ : ++npcCounter_;
}

std::string BattleContext::nextEffectId() {
    std::string id;
    nextEffectId(&id);
    return id;
}

void BattleContext::nextEffectId(std::string* id) {
    ++effectCounter_;
    if (!id) return;
    constexpr std::size_t prefix = 7;  // "effect_"
    // The kept text is moved on only if it belongs to the number just before. A counter that was
    // advanced without a text, or set back by `restore`, fails this test and the text is rebuilt.
    if (effectTextOf_ > 0 && effectTextOf_ + 1 == effectCounter_) {
        // The carry: effect_199 turns its nines into zeros and raises the 1, giving effect_200;
        // effect_99 reaches the prefix with no digit left to raise, so a 1 is inserted, giving
        // effect_100.
        std::size_t i = effectText_.size();
        while (i > prefix && effectText_[i - 1] == '9') effectText_[--i] = '0';
        if (i > prefix)
            ++effectText_[i - 1];
        else
            effectText_.insert(prefix, 1, '1');
    } else {
        char text[32] = "effect_";
        const auto end = std::to_chars(text + prefix, text + sizeof text, effectCounter_).ptr;
        effectText_.assign(text, end);
    }
    effectTextOf_ = effectCounter_;
    *id = effectText_;
}

const SkillModels* BattleContext::skill(long id) {
    if (id == 0) return nullptr;
    // A fight asks for a handful of skills again and again: a direct-mapped table before the map.
    // The map's nodes never move, so a remembered pointer holds until the rows are dropped.
    SkillSlot& slot = skillSlots_[static_cast<std::size_t>(id) % skillSlots_.size()];
    // Ids 64 apart share a slot, so 5 and 69 displace each other; comparing the id keeps one from
    // being returned for the other.
    if (slot.skill && slot.id == id) return slot.skill;
    auto it = skills_.find(id);
    if (it != skills_.end()) {
        slot = SkillSlot{id, &it->second};
        return &it->second;
    }
    // The effects are resolved before the skill enters the map, so a throw leaves no half-built
    // skill behind. The slot is filled by the next lookup, not by this one.
    SkillModels s = SkillModels::find(tables, id);
    for (long e : s.effects) {
        const SkillEffectModels* compiled = effect(e);
        if (!compiled) throw Error("table skill, id " + std::to_string(id) + ", column skill_effect: names effect 0");
        s.effectModels.push_back(compiled);
    }
    return &skills_.emplace(id, std::move(s)).first->second;
}

const SkillEffectModels* BattleContext::effect(long id) {
    if (id == 0) return nullptr;
    auto it = effects_.find(id);
    if (it != effects_.end()) return &it->second;
    SkillEffectModels e = SkillEffectModels::find(tables, id);
    e.attr_stat = FightUnit::statIndex(e.attr_name);
    return &effects_.emplace(id, std::move(e)).first->second;
}

const std::vector<const SkillEffectModels*>& BattleContext::skillEffectsOf(const FightUnit& unit,
                                                                           const SkillModels& s) {
    const auto& extra = unit.getAdditionEffects(s.id);
    if (extra.empty()) return s.effectModels;
    auto key = std::make_tuple(static_cast<const FightUnitModels*>(unit.parent()), unit.number, s.id);
    auto it = unitSkillEffects_.find(key);
    if (it != unitSkillEffects_.end()) return it->second;
    // A copy, because the skill's own list is shared by units without extras.
    std::vector<const SkillEffectModels*> all = s.effectModels;
    for (long e : extra) all.push_back(effect(e));
    return unitSkillEffects_.emplace(std::move(key), std::move(all)).first->second;
}

void BattleContext::markDueCasters() {
    // A caster asked again while its list is walked goes on the next check's.
    marking_.swap(toMark_);
    toMark_.clear();
    if (marksStale_) {
        marksStale_ = false;
        // Queued pointers may belong to units that are gone, so they are dropped unread and the
        // living units are listed instead.
        marking_.clear();
        for (const FightUnitModels* side : {&HeroModels, &NpcModels})
            for (const auto& u : side->units()) marking_.push_back(u.get());
    }
    for (const FightUnit* u : marking_) u->markDue();
    marking_.clear();
}

void BattleContext::forgetTables() {
    // Units go first, since their running effects point at compiled rows; `effects_` goes last,
    // after the lists and skills that point into it.
    HeroModels.destroyAll();
    NpcModels.destroyAll();
    unitSkillEffects_.clear();
    skills_.clear();
    skillSlots_ = {};
    effects_.clear();
}

FightUnit* BattleContext::findUnit(std::string_view id) const {
    if (FightUnit* u = NpcModels.find(id)) return u;
    return HeroModels.find(id);
}

BattleContext::UnitList::UnitList(BattleContext& ctx) : ctx_(ctx) {
    if (ctx_.spareLists_.empty()) return;
    list_ = std::move(ctx_.spareLists_.back());
    ctx_.spareLists_.pop_back();
}

BattleContext::UnitList::~UnitList() {
    // The list returns empty but with its capacity. The context must outlive its loans, as this
    // writes to it.
    list_.clear();
    ctx_.spareLists_.push_back(std::move(list_));
}

void BattleContext::takeRecord(ActionRecord& record) {
    if (spareRecords_.empty()) return;
    RecordLists& spare = spareRecords_.back();
    // Swapping moves the storage without copying; whatever the record held before is destroyed
    // with the popped entry.
    record.under_atkers.swap(spare.under_atkers);
    record.take_effects.swap(spare.take_effects);
    record.less_effects.swap(spare.less_effects);
    spareRecords_.pop_back();
}

void BattleContext::giveBack(ActionRecord&& record) {
    RecordLists& kept = spareRecords_.emplace_back();
    kept.under_atkers.swap(record.under_atkers);
    kept.take_effects.swap(record.take_effects);
    kept.less_effects.swap(record.less_effects);
    kept.under_atkers.clear();
    kept.take_effects.clear();
    kept.less_effects.clear();
}

std::vector<EffectInstance> BattleContext::takeEffectList() {
    if (spareEffectLists_.empty()) return {};
    std::vector<EffectInstance> list = std::move(spareEffectLists_.back());
    spareEffectLists_.pop_back();
    return list;
}

void BattleContext::giveBack(std::vector<EffectInstance>&& effects) {
    spareEffectLists_.push_back(std::move(effects));
    // Cleared after the move, so the capacity stays with the spare.
    spareEffectLists_.back().clear();
}

BattleContext::Snapshot BattleContext::snapshot() const {
    Snapshot s;
    s.hero = HeroModels.snapshot();
    s.npc = NpcModels.snapshot();
    s.heroCombat = HeroModels.combat;
    s.npcCombat = NpcModels.combat;
    s.heroCounter = heroCounter_;
    s.npcCounter = npcCounter_;
    s.effectCounter = effectCounter_;
    return s;
}

void BattleContext::restore(const Snapshot& s) {
    HeroModels.restore(s.hero, s.heroCombat);
    NpcModels.restore(s.npc, s.npcCombat);
    heroCounter_ = s.heroCounter;
    npcCounter_ = s.npcCounter;
    effectCounter_ = s.effectCounter;
}

}  // namespace qz::fight
