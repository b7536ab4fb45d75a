#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "views/fight/EffectInstance.h"
#include "views/fight/FightConfig.h"
#include "views/fight/HitRecord.h"
#include "views/fight/SkillModels.h"

namespace qz::fight {

class FightUnitModels;
class FightRandom;

// A battle unit: the numbers the fight computes with are typed, every other column stays in the
// row's JSON. Every change ends in `save()`, which keeps the invariants and raises the change notice.
class FightUnit {
public:
    enum Stat {
        hp,
        totalHp,
        atk,
        def,
        mdef,
        sp,
        aim,
        dodge,
        crit,
        ignore_crit,
        bloking,
        ignore_bloking,
        hurt,
        avoid,
        cure_value,
        be_cure_value,
        cure_rate,
        be_cure_rate,
        _dodge,
        _crit,
        energy,
        totalEnergy,
        attack_num,
        is_boss,
        level,
        kStatCount
    };
    static constexpr std::array<std::string_view, kStatCount> kStatNames = {
        "hp",          "totalHp",       "atk",         "def",          "mdef",           "sp",    "aim",
        "dodge",       "crit",          "ignore_crit", "bloking",      "ignore_bloking", "hurt",  "avoid",
        "cure_value",  "be_cure_value", "cure_rate",   "be_cure_rate", "_dodge",         "_crit", "energy",
        "totalEnergy", "attack_num",    "is_boss",     "level"};
    // The index of a typed stat, or -1.
    static int statIndex(std::string_view name);

    std::string id;
    long number = 0;  // the counter value in `id`
    int position = 0;
    std::array<double, kStatCount> stat{};
    std::map<std::string, double, std::less<>> otherStats;  // effect targets outside the typed set
    std::shared_ptr<const Json> row;  // the source row's other columns, shared by a fight's copies
    long c_skill = 0;
    long h_skill = 0;
    long base_skill = 0;
    long sid = 0;
    long baseMercenaryId = 0;
    long baseNpcId = 0;
    long baseAnimalId = 0;
    bool isFairy = false;
    bool is_own_fairy = false;
    std::shared_ptr<const Json> fairySkills;   // the pet's skill list (read-only, shared by copies)
    std::vector<EffectInstance> take_effects;  // in application order
    std::map<std::string, std::vector<long>, std::less<>> addition_effects;  // by skill id text
    std::function<void(FightUnit&)> onChange;  // the "change" notice; not copied by snapshots

    double& operator[](Stat s) { return stat[s]; }
    double operator[](Stat s) const { return stat[s]; }
    double& attribute(std::string_view name);
    double attributeValue(std::string_view name) const;
    // The attribute an effect changes, by its compiled stat index when it has one.
    double& attributeOf(const SkillEffectModels& effect);
    double attributeOf(const SkillEffectModels& effect) const;
    Json attributes() const;

    FightUnitModels* parent() const { return parent_; }
    void setParent(FightUnitModels* p) { parent_ = p; }
    int index() const { return position; }
    bool isDie() const { return isFairy || stat[hp] <= 0; }
    void save();
    void addHp(double delta);
    void addEnergy(double delta);
    void addAttackNum();
    bool isVertigo() const { return hasType(1); }
    bool isGod() const { return hasType(6); }
    bool isSilence() const { return hasType(9); }
    // Both from one walk of the effects: a turn asks both.
    void turnState(bool& vertigo, bool& silence) const;
    double getFightPower(const FightConfig& config) const;

    bool canAtk(const FightUnit& target, FightRandom& random) const;
    bool canCrit(const FightUnit& target, FightRandom& random) const;
    bool canBlock(const FightUnit& target, FightRandom& random) const;
    HitRecord getSkillDamage(const SkillModels& skill, const FightUnit& target, FightRandom& random) const;
    // The same into `h` (a new record, made in its place in the action's list).
    void getSkillDamage(const SkillModels& skill, const FightUnit& target, FightRandom& random, HitRecord& h) const;

    const std::vector<long>& getAdditionEffects(long skillId) const;
    std::optional<EffectInstance> setEffect(EffectInstance instance, const FightUnit& caster, FightRandom& random);
    // `setEffect` on `instance` in place, without the closing `save()` (the caller's): false when
    // the chance fails.
    bool takeEffect(EffectInstance& instance, const FightUnit& caster, FightRandom& random);
    // The expiry index. An effect expires when its caster's attack number equals the number at
    // which it was applied plus its `amount`, so each caster keeps what it cast by that number:
    // `markDue` marks the living holders of what this unit cast that is due now (the scan the mark
    // brings removes it), and `mayExpire` tells whether a scan of this unit's effects can find
    // anything to remove.
    // Only the units on their context's list are asked (`BattleContext::markDueCasters`): a unit
    // goes on it when a check could find something new (its attack number moved, it cast, or a
    // holder of its was down at the last check).
    void markDue() const {
        markQueued_ = false;
        if (!mayBeDue()) return;
        markDueNow();
    }
    bool mayExpire() const { return expiryDue_ || take_effects.size() != indexedEffects_; }
    std::vector<EffectInstance> refreshEffects();
    std::vector<EffectInstance> removeExpireEffects();
    // The same, appending to `out` (the action being built) instead of a list of their own.
    void refreshEffects(std::vector<EffectInstance>& out);
    void removeExpireEffects(std::vector<EffectInstance>& out);
    // The pet's skill list; empty for a non-pet.
    Json getFairySkills() const { return isFairy && fairySkills ? *fairySkills : Json::array(); }

private:
    class Cast {
    public:
        double due = 0;  // the caster's attack number at which it expires
        const FightUnitModels* holderModels = nullptr;
        long holderNumber = 0;
        // The holder as last found, valid while the context's units generation is `generation`.
        const FightUnit* holder = nullptr;
        std::uint64_t generation = 0;
    };
    bool hasType(int type) const;
    bool mayBeDue() const { return !casts_.empty() && (castsChanged_ || quietAt_ != stat[attack_num]); }
    void markDueNow() const;
    void queueMark() const;
    // Sorted by `due`; an entry may outlive its effect (then it only costs a scan).
    mutable std::vector<Cast> casts_;
    std::size_t indexedEffects_ = 0;  // effects in `take_effects` that their caster's index has
    mutable bool expiryDue_ = false;
    // The attack number at which `casts_` has nothing due (NaN: none known).
    mutable double quietAt_ = std::numeric_limits<double>::quiet_NaN();
    mutable bool castsChanged_ = false;
    mutable bool markQueued_ = false;  // on the context's list of casters to check
    FightUnitModels* parent_ = nullptr;
};

}  // namespace qz::fight
