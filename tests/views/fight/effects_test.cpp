#include <gtest/gtest.h>

#include "FightFixture.h"
#include "views/fight/Effect.h"
#include "views/fight/FightController.h"

namespace qz::fight::test {
namespace {

SkillEffectModels effect(const std::string& attr, int changeType, int valueType, double value, int scope = 3) {
    SkillEffectModels e;
    e.id = 900;
    e.baseAttrId = attr.empty() ? 0 : 1;
    e.attr_name = attr;
    e.changeType = changeType;
    e.base_value_type = valueType;
    e.base_value = value;
    e.probability = 10000;
    e.occasion = 1;
    e.amount = 2;
    e.effect_scope = scope;
    e.effect_num = 6;
    return e;
}

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() {
        b.ctx->HeroModels.loadWithIds({2001, 2002, 0, 0, 0, 0});
        b.ctx->NpcModels.loadWithIds({2001, 2002, 0, 0, 0, 0});
        b.ctx->setRandom(&r);
    }
    ~EffectsTest() override { b.ctx->setRandom(nullptr); }
    EffectInstance instance(const SkillEffectModels& e, double damage = 0) {
        EffectInstance i;
        i.effect = &e;
        i.amount = e.amount;
        i.damage = damage;
        i.id = b.ctx->nextEffectId();
        return i;
    }
    std::optional<EffectInstance> apply(FightUnit& u, const SkillEffectModels& e, double damage = 0) {
        r.push({0});
        return u.setEffect(instance(e, damage), caster(), r);
    }
    FightUnit& caster() { return b.hero(1); }
    FightUnit& target() { return b.npc(1); }
    FightFixture fx;
    Battle b{fx};
    ScriptedFightRandom r;
};

TEST_F(EffectsTest, ImpactByValueTypeAndRevertFromTheValueAtExpiry) {
    FightUnit& t = target();
    t[FightUnit::atk] = 100;
    const SkillEffectModels flat = effect("atk", 1, 1, 50);
    const auto shown = apply(t, flat);
    ASSERT_TRUE(shown);
    EXPECT_EQ(t[FightUnit::atk], 150);
    EXPECT_EQ(shown->impact_attribute, "atk");
    EXPECT_EQ(shown->impact_value, 50);
    t.take_effects.clear();

    SkillEffectModels share = effect("atk", 1, 2, 0.1);
    share.effect_time = 2;
    for (const bool flatBetween : {false, true}) {
        t[FightUnit::atk] = 100;
        t.take_effects.clear();
        caster()[FightUnit::attack_num] = 0;
        apply(t, share);
        EXPECT_NEAR(t[FightUnit::atk], 110, 1e-9);
        if (flatBetween) t[FightUnit::atk] += 50;
        caster()[FightUnit::attack_num] = 2;
        ASSERT_EQ(t.removeExpireEffects().size(), 1u);
        EXPECT_NEAR(t[FightUnit::atk], flatBetween ? 144 : 99, 1e-9);
    }
}

TEST_F(EffectsTest, ShareOfTheHitAndOfAllHitsForTheCaster) {
    FightUnit& t = target();
    const double hp = t[FightUnit::hp];
    apply(t, effect("hp", 2, 3, 0.5), -80);
    EXPECT_NEAR(t[FightUnit::hp], hp - 40, 1e-9);

    FightUnit& c = caster();
    c[FightUnit::hp] = 500;
    const SkillEffectModels steal = effect("hp", 1, 3, 0.2, 1);
    HitRecord h1, h2;
    h1.damage = -80;
    h2.damage = -60;
    r.push({0});
    const auto applied = Effect::distribute(*b.ctx, *b.ctx->skill(101), {&steal}, c, b.ctx->HeroModels.members(),
                                            {&b.npc(1), &b.npc(2)}, {h1, h2});
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_TRUE(applied[0].is_own);
    EXPECT_EQ(applied[0].unit_id, c.id);
    EXPECT_NEAR(c[FightUnit::hp], 528, 1e-9);
}

TEST_F(EffectsTest, EveryRoundFromTheCurrentValue) {
    FightUnit& t = target();
    t[FightUnit::hp] = t[FightUnit::totalHp] = 1000;
    SkillEffectModels burn = effect("hp", 2, 2, 0.05);
    burn.occasion = 2;
    apply(t, burn);
    EXPECT_NEAR(t[FightUnit::hp], 950, 1e-9);
    const auto shown = t.refreshEffects();
    EXPECT_NEAR(t[FightUnit::hp], 902.5, 1e-9);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].impact_value, -47.5, 1e-9);
    EXPECT_EQ(shown[0].unit_id, t.id);
}

TEST_F(EffectsTest, ExpiryIsExactEquality) {
    FightUnit& t = target();
    FightUnit& c = caster();
    SkillEffectModels e = effect("def", 1, 1, 5);
    c[FightUnit::attack_num] = 3;
    apply(t, e);  // applied at 3, amount 2
    c[FightUnit::attack_num] = 4;
    EXPECT_TRUE(t.removeExpireEffects().empty());
    c[FightUnit::attack_num] = 5;
    const auto gone = t.removeExpireEffects();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].unit_id, t.id);
    EXPECT_TRUE(t.take_effects.empty());

    e.amount = 0;  // gone in the action that applied it
    apply(t, e);
    EXPECT_EQ(t.removeExpireEffects().size(), 1u);

    // Share of the hit, every round, amount 0: lowered to -1 when applied, so it never expires.
    SkillEffectModels dot = effect("hp", 2, 3, 0.1);
    dot.occasion = 2;
    dot.amount = 0;
    const auto kept = apply(t, dot, -10);
    EXPECT_EQ(kept->amount, -1);
    for (int n = 5; n < 40; ++n) {
        c[FightUnit::attack_num] = n;
        EXPECT_TRUE(t.removeExpireEffects().empty());
    }
}

// The side-wide check asks only casters whose number moved or who cast; one whose holder was down
// when its effect fell due is asked again at every check until the holder is up.
TEST_F(EffectsTest, ACheckReachesEffectsDueWhileTheirHolderWasDown) {
    FightController& fc = b.make();
    FightUnit& t = target();
    FightUnit& c = caster();
    SkillEffectModels e = effect("def", 1, 1, 5);
    e.amount = 1;
    apply(t, e);  // due at the caster's next number
    std::vector<EffectInstance> out;
    fc.pHero->removeExpireEffects(out, *fc.pNpc);
    EXPECT_TRUE(out.empty());

    t[FightUnit::hp] = 0;
    t.save();
    c.addAttackNum();
    fc.pHero->removeExpireEffects(out, *fc.pNpc);
    EXPECT_TRUE(out.empty()) << "a down holder keeps its effects";

    t[FightUnit::hp] = 10;
    t.save();
    fc.pHero->removeExpireEffects(out, *fc.pNpc);  // the caster's number has not moved since
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].unit_id, t.id);
    EXPECT_TRUE(t.take_effects.empty());

    // The same after the stores are restored in place from a snapshot taken while the caster
    // waited to be asked.
    apply(t, e);
    const BattleContext::Snapshot s = b.ctx->snapshot();
    fc.pHero->removeExpireEffects(out, *fc.pNpc);
    b.ctx->restore(s);
    c.addAttackNum();
    out.clear();
    fc.pHero->removeExpireEffects(out, *fc.pNpc);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(EffectsTest, APetsEffectsWithAmountNeverExpire) {
    FightUnit& pet = b.ctx->HeroModels.setFairy(fx.extra["pet"]);
    FightUnit& t = target();
    r.push({0});
    t.setEffect(instance(effect("def", 1, 1, 5)), pet, r);
    for (int n = 0; n < 5; ++n) {
        caster().addAttackNum();
        EXPECT_TRUE(t.removeExpireEffects().empty());
    }
}

TEST_F(EffectsTest, TargetsEffectsSkipMissesAndInvincibleButNotTheKilled) {
    FightUnit& killed = b.npc(1);
    FightUnit& missed = b.npc(2);
    killed[FightUnit::hp] = 0;
    HitRecord hit, miss;
    hit.damage = -100;
    miss.is_miss = true;
    const SkillEffectModels down = effect("def", 2, 1, 5);
    r.push({0, 0, 0});  // the shuffle's one swap, then one draw for the one target that takes it
    const auto applied = Effect::distribute(*b.ctx, *b.ctx->skill(101), {&down}, caster(), b.ctx->HeroModels.members(),
                                            {&killed, &missed}, {hit, miss});
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].unit_id, killed.id);
    EXPECT_FALSE(applied[0].is_own);
    EXPECT_EQ(applied[0].damage, -100);
    EXPECT_EQ(r.left(), 1u);

    SkillEffectModels none = effect("def", 2, 1, 5);
    none.effect_num = 0;  // a missing effect_num reaches no one
    const std::size_t before = r.left();
    r.push({0});
    EXPECT_TRUE(
        Effect::distribute(*b.ctx, *b.ctx->skill(101), {&none}, caster(), b.ctx->HeroModels.members(), {&missed}, {hit})
            .empty());
    EXPECT_EQ(r.left(), before + 1);  // a one-element shuffle draws nothing, and no setEffect ran
}

TEST_F(EffectsTest, SideEffectsSkipTheCasterAndIdsRunFromOneCounter) {
    const SkillEffectModels cheer = effect("atk", 1, 1, 10, 2);
    r.push({0.9});  // one candidate, so the shuffle draws nothing; then the one setEffect draw
    const std::string before = b.ctx->nextEffectId();
    const auto applied =
        Effect::distribute(*b.ctx, *b.ctx->skill(101), {&cheer}, caster(), b.ctx->HeroModels.members(), {}, {});
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].unit_id, b.hero(2).id);
    EXPECT_TRUE(applied[0].is_own);
    const long n = std::stol(before.substr(7));
    EXPECT_EQ(applied[0].id, "effect_" + std::to_string(n + 2));  // the instance took n + 1, its copy n + 2
}

TEST_F(EffectsTest, AnEffectWithoutAnAttributeStillStuns) {
    SkillEffectModels stun = effect("", 0, 0, 0);
    stun.effect_type = 1;
    FightUnit& t = target();
    const auto shown = apply(t, stun);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->hasImpact);
    EXPECT_TRUE(t.isVertigo());
    EXPECT_FALSE(t.isGod());
}

TEST(FirstEffectIdTest, StartsAtTwo) {
    FightFixture fx;
    EXPECT_EQ(fx.context()->nextEffectId(), "effect_2");
}

// Ids are written from the last one's digits: the carries that lengthen them, a counter moved on
// without a text, and a counter set back by a restore.
TEST(EffectIdTest, CarriesSkipsAndRestores) {
    FightFixture fx;
    auto ctx = fx.context();
    const BattleContext::Snapshot start = ctx->snapshot();
    std::vector<std::string> ids;
    for (int n = 2; n <= 1001; ++n) ids.push_back(ctx->nextEffectId());
    for (const int n : {9, 10, 99, 100, 999, 1000, 1001})
        EXPECT_EQ(ids[static_cast<std::size_t>(n - 2)], "effect_" + std::to_string(n));
    ctx->nextEffectId(nullptr);
    EXPECT_EQ(ctx->nextEffectId(), "effect_1003");
    ctx->restore(start);
    EXPECT_EQ(ctx->nextEffectId(), "effect_2");
}

}  // namespace
}  // namespace qz::fight::test
