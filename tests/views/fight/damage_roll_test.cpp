/*
 * Pins down the arithmetic and the random draws behind one hit or one heal. Small builders make
 * units and skills with just the stats a case needs, and getSkillDamage is run on them with
 * scripted draws, so both the result and the number of draws used are exact. The order of draws is
 * part of what is tested: a draw added, dropped or moved shifts the later ones and changes which
 * chances hold.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FightFixture.h"
#include "views/fight/FightUnit.h"

namespace qz::fight::test {
namespace {

using Stats = std::map<std::string, double>;

// Energy starts at 50, below the range where a big skill gains damage, unless the case sets its
// own. Without a totalHp the unit counts as unhurt, with totalHp equal to hp.
FightUnit unit(const Stats& stats, bool pet = false) {
    FightUnit u;
    u.id = pet ? "pet" : "unit";
    u[FightUnit::energy] = 50;
    u.isFairy = pet;
    for (const auto& [k, v] : stats) u.attribute(k) = v;
    if (!stats.contains("totalHp")) u[FightUnit::totalHp] = u[FightUnit::hp];
    return u;
}

// With min and max both 1 the last draw has no effect on the result. Otherwise it picks a point
// between them: 1 to 1.4 with a draw of 0.25 gives 1 + 0.25 * 0.4 = 1.1.
SkillModels skill(int type, bool big = false, double min = 1, double max = 1) {
    SkillModels s;
    s.id = 1;
    s.type = type;
    // The flag makes energy above 100 count. With attack 100 the cases give 100 at energy 100, 111
    // at 101 and 125, and 116 at 126, while a skill without the flag stays at 100 even at energy
    // 130.
    s.is_nb = big;
    s.min_hasharm = min;
    s.max_hasharm = max;
    return s;
}

// A status effect held by the target.
class Status {
public:
    explicit Status(int type) { effect.effect_type = type; }
    // The instance points at this object's effect, so the Status must live as long as the unit is
    // used.
    void put(FightUnit& u) {
        EffectInstance inst;
        inst.effect = &effect;
        inst.id = "effect_status";
        u.take_effects.push_back(inst);
    }
    SkillEffectModels effect;
};

class Case {
public:
    const char* name;
    Stats attacker;
    Stats target;
    SkillModels s;
    // The list's backing array lives as long as the Case only because Case is an aggregate filled
    // with braces. Giving Case a constructor would end the array's life at the end of the
    // initialiser.
    std::initializer_list<double> draws;
    // Negative for harm and positive for healing.
    double damage;
    bool pet = false;
};

// Draws per harmful target: hit, crit, block, m. "Never" draws of 0.5 against chances of 0.
TEST(DamageRollTest, DamageTable) {
    // The first case traced: attack less defence comes to a whole 70, times 1.2 for the skill,
    // 1.11 for energy 110, 1.5 for the crit and 0.5 for the block is 69.93, and hurt 5 less avoid
    // 3 makes 71.93. When defence or avoid pushes the result below 1, a tenth of attack is dealt
    // instead: 10 for attack 100, 2 for attack 20. A pet's attack skips defence, so 80 against 50
    // stays 80.
    const Case cases[] = {
        {"whole harm",
         {{"atk", 100.4}, {"aim", 1}, {"crit", 1}, {"energy", 110}, {"hurt", 5}},
         {{"def", 30}, {"bloking", 1}, {"avoid", 3}},
         skill(1, true, 1.2, 1.2),
         {0, 0, 0, 0},
         -71.93},
        {"defence above attack", {{"atk", 100}, {"aim", 1}}, {{"def", 150}}, skill(1), {0, 0.5, 0.5, 0}, -10},
        {"below 1", {{"atk", 20}, {"aim", 1}}, {{"avoid", 25}}, skill(1), {0, 0.5, 0.5, 0}, -2},
        {"pet", {{"atk", 80}, {"aim", 1}}, {{"def", 50}}, skill(1), {0, 0.5, 0.5, 0}, -80, true},
        {"not a pet", {{"atk", 80}, {"aim", 1}}, {{"def", 50}}, skill(1), {0, 0.5, 0.5, 0}, -30},
        {"magic", {{"atk", 200}, {"aim", 1}}, {{"def", 500}, {"mdef", 50}}, skill(2), {0, 0.5, 0.5, 0}, -150},
        {"type 4", {{"atk", 200}, {"aim", 1}}, {{"def", 500}, {"mdef", 50}}, skill(4), {0, 0.5, 0.5, 0}, -200},
        {"big at 100", {{"atk", 100}, {"aim", 1}, {"energy", 100}}, {}, skill(1, true), {0, 0.5, 0.5, 0}, -100},
        {"big at 101", {{"atk", 100}, {"aim", 1}, {"energy", 101}}, {}, skill(1, true), {0, 0.5, 0.5, 0}, -111},
        {"big at 125", {{"atk", 100}, {"aim", 1}, {"energy", 125}}, {}, skill(1, true), {0, 0.5, 0.5, 0}, -111},
        {"big at 126", {{"atk", 100}, {"aim", 1}, {"energy", 126}}, {}, skill(1, true), {0, 0.5, 0.5, 0}, -116},
        {"not big at 130", {{"atk", 100}, {"aim", 1}, {"energy", 130}}, {}, skill(1), {0, 0.5, 0.5, 0}, -100},
        {"crit and block",
         {{"atk", 100}, {"aim", 1}, {"crit", 1}},
         {{"def", 20}, {"bloking", 1}},
         skill(1),
         {0, 0, 0, 0},
         -60},
        {"rounds half up", {{"atk", 99.5}, {"aim", 1}}, {}, skill(1), {0, 0.5, 0.5, 0}, -100},
        {"rounds down", {{"atk", 99.49}, {"aim", 1}}, {}, skill(1), {0, 0.5, 0.5, 0}, -99},
        {"draw order",
         {{"atk", 100}, {"aim", 1}, {"crit", 0.25}, {"ignore_bloking", 0.25}},
         {{"def", 20}, {"bloking", 0.5}},
         skill(1, false, 1, 1.4),
         {0.3, 0.25, 0.5, 0.25},
         -132},
        {"heal",
         {{"atk", 200}, {"energy", 130}, {"cure_value", 10}, {"cure_rate", 0.1}, {"crit", 1}},
         {{"be_cure_value", 5}, {"be_cure_rate", 0.05}},
         skill(3, true),
         {0, 0},
         426.075},
        {"heal ignores dodge and defence",
         {{"atk", 150.5}, {"cure_value", 20}, {"cure_rate", 0.25}},
         {{"dodge", 1}, {"def", 100}, {"bloking", 1}},
         skill(3, false, 1.1, 1.1),
         {0, 0.5},
         232.625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFightRandom r(c.draws);
        const FightUnit a = unit(c.attacker, c.pet);
        const FightUnit t = unit(c.target);
        const HitRecord h = a.getSkillDamage(c.s, t, r);
        // The first heal traced: 200 * 1.16 for energy 130 is 232, plus cure values 10 and 5 is
        // 247, times 1.15 for the two cure rates and 1.5 for the crit is 426.075.
        EXPECT_NEAR(h.damage, c.damage, 1e-9);
        // A script left over means too few draws were taken; too many would already have thrown.
        EXPECT_EQ(r.left(), 0u);
        EXPECT_EQ(h.is_cure, c.s.type == 3);
    }
}

TEST(DamageRollTest, FlagsAndBaseAttack) {
    ScriptedFightRandom r{0, 0, 0, 0};
    const HitRecord whole =
        unit({{"atk", 100.4}, {"aim", 1}, {"crit", 1}}).getSkillDamage(skill(1), unit({{"bloking", 1}}), r);
    EXPECT_TRUE(whole.is_crit && whole.is_block);
    // The record keeps the attack as it was, although the damage itself is worked out from a whole
    // number.
    EXPECT_DOUBLE_EQ(whole.base_atk, 100.4);

    // 0.3 is within aim 1, so it hits; 0.25 equals the crit chance, so it crits; 0.5 is above the
    // block chance of 0.5 - 0.25, so there is no block.
    ScriptedFightRandom order{0.3, 0.25, 0.5, 0.25};
    const HitRecord h = unit({{"atk", 100}, {"aim", 1}, {"crit", 0.25}, {"ignore_bloking", 0.25}})
                            .getSkillDamage(skill(1, false, 1, 1.4), unit({{"def", 20}, {"bloking", 0.5}}), order);
    EXPECT_TRUE(h.is_crit);
    EXPECT_FALSE(h.is_block);
}

TEST(DamageRollTest, InvincibleTakesNoDrawAndTheNextTargetTheNext) {
    Status god(6);
    FightUnit shielded = unit({{"hp", 100}});
    god.put(shielded);
    const FightUnit a = unit({{"atk", 100}, {"aim", 1}});
    // If the shielded target took a draw, 0.9 would be gone and the script would run out on the
    // second target.
    ScriptedFightRandom r{0.9, 0.5, 0.5, 0};
    const HitRecord first = a.getSkillDamage(skill(1), shielded, r);
    EXPECT_TRUE(first.is_god);
    EXPECT_EQ(first.damage, 0);
    EXPECT_EQ(r.used, 0);
    const HitRecord next = a.getSkillDamage(skill(1), unit({}), r);
    EXPECT_TRUE(next.is_miss == false && next.damage == -100);  // 0.9 was its hit draw

    // Healing ignores invincibility.
    ScriptedFightRandom heal{0, 0.5};
    // Attack 150.5 rounds to 151; 151 * 1.1 + 20 = 186.1, and 186.1 * 1.25 = 232.625.
    EXPECT_NEAR(unit({{"atk", 150.5}, {"cure_value", 20}, {"cure_rate", 0.25}})
                    .getSkillDamage(skill(3, false, 1.1, 1.1), shielded, heal)
                    .damage,
                232.625, 1e-9);
}

TEST(DamageRollTest, AimEqualToDodgeMissesWithOneDraw) {
    ScriptedFightRandom r{0};
    // A hit chance of 0.5 - 0.5 = 0 misses even on a draw of 0, unlike an effect's probability of
    // 0 in the next test. A miss ends the roll before crit, block and the skill's range are drawn.
    const HitRecord h = unit({{"atk", 100}, {"aim", 0.5}}).getSkillDamage(skill(1), unit({{"dodge", 0.5}}), r);
    EXPECT_TRUE(h.is_miss);
    EXPECT_EQ(h.damage, 0);
    EXPECT_EQ(r.used, 1);
}

TEST(DamageRollTest, ChanceEdges) {
    const FightUnit half = unit({{"aim", 0.5}});
    const FightUnit target = unit({});
    // A draw equal to the chance still holds; the least bit above it fails.
    ScriptedFightRandom r{0.5, 0.5000001};
    EXPECT_TRUE(half.canAtk(target, r));
    EXPECT_FALSE(half.canAtk(target, r));

    SkillEffectModels e;
    e.effect_scope = 1;
    FightUnit caster = unit({{"hp", 10}});
    for (const auto& [probability, draw, holds] :
         {std::tuple{10000.0, 0.99999, true}, std::tuple{0.0, 0.0, true}, std::tuple{0.0, 1e-12, false},
          std::tuple{2500.0, 0.25, true}, std::tuple{2500.0, 0.2500001, false}}) {
        // Probability is in ten-thousandths, so 2500 holds for draws up to 0.25. A probability of
        // 0 still holds for a draw of exactly 0.
        e.probability = probability;
        EffectInstance inst;
        inst.effect = &e;
        inst.id = "effect_x";
        ScriptedFightRandom d{draw};
        EXPECT_EQ(caster.setEffect(inst, caster, d).has_value(), holds) << probability << " at " << draw;
    }
}

}  // namespace
}  // namespace qz::fight::test
