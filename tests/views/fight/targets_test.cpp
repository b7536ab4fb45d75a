/*
 * Stages small battles from sets of positions and checks which units getTargets picks and in what
 * order, then the crit and dodge mark-up and the draws of the random source. A target battle is
 * built in a fixed order: load both sides by id, change hp where a case needs it, call make, then
 * ask a side's controller. Places 1 to 6 hold units 2001 to 2006, so an expected list reads as
 * places on the field.
 */
#include <gtest/gtest.h>

#include <set>

#include "FightFixture.h"

namespace qz::fight::test {
namespace {

// Slot p - 1 gets id 2000 + p and the others stay 0, so {1, 5} becomes {2001, 0, 0, 0, 2005, 0}.
// Positions must lie in 1 to 6, as they index the array directly.
std::array<long, 6> npcsAt(const std::set<int>& positions) {
    std::array<long, 6> ids{};
    for (int p : positions) ids[static_cast<std::size_t>(p - 1)] = 2000 + p;
    return ids;
}

std::vector<int> positionsOf(const std::vector<FightUnit*>& units) {
    std::vector<int> out;
    for (const FightUnit* u : units) out.push_back(u->position);
    return out;
}

class TargetsTest : public ::testing::Test {
protected:
    FightFixture fx;
    Battle b{fx};
    // The attacker stands at `from` on the player's side; the enemy's living units at `alive`.
    std::vector<int> pick(int from, const std::set<int>& alive, int range, double num) {
        // Both sides are loaded and make is run on each call, so a table row does not depend on
        // the units of the row before.
        b.ctx->HeroModels.loadWithIds(npcsAt({from}));
        b.ctx->NpcModels.loadWithIds(npcsAt(alive));
        b.make();
        return positionsOf(b.controller->pNpc->getTargets(b.hero(from), range, num));
    }
};

TEST_F(TargetsTest, ByRangeAndLine) {
    using V = std::vector<int>;
    // Order counts as well as membership: from place 1 the first pair comes back as 1, 2 and from
    // place 2 as 2, 1. In range 3 the line hit is not simply the attacker's own: an attacker at 1
    // facing 2, 4 and 5 must get 2 and 4, not 5.
    const struct {
        const char* name;
        int from;
        std::set<int> alive;
        int range;
        double num;
        V picked;
    } cases[] = {
        {"range 1, line 1", 1, {1, 2, 3, 4, 5, 6}, 1, 2, V{1, 2}},
        {"range 1, line 2", 2, {1, 2, 3, 4, 5, 6}, 1, 2, V{2, 1}},
        {"range 1, first group empty", 1, {4}, 1, 2, V{4}},
        {"range 3, even attacker, odd line", 2, {1, 3, 4, 6}, 3, 3, V{1, 3}},
        {"range 3, odd attacker, even line", 1, {2, 4, 5}, 3, 3, V{2, 4}},
        {"range 4 ignores num", 1, {2, 5, 6}, 4, 1, V{2, 5, 6}},
        {"range 0", 1, {1, 2}, 0, 2, V{}},
        {"range 6", 1, {1, 2}, 6, 2, V{}},
        {"num 0 reads 1", 1, {1, 2}, 1, 0, V{1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pick(c.from, c.alive, c.range, c.num), c.picked);
    }
}

TEST_F(TargetsTest, DownUnitsAreNeverPicked) {
    b.ctx->HeroModels.loadWithIds(npcsAt({1}));
    b.ctx->NpcModels.loadWithIds(npcsAt({1, 2, 3}));
    // With 1 and 2 at zero hp, the range 1 pick has to move on to 3, and it returns one unit
    // although num is 2.
    b.npc(1)[FightUnit::hp] = 0;
    b.npc(2)[FightUnit::hp] = 0;
    b.make();
    EXPECT_EQ(positionsOf(b.controller->pNpc->getTargets(b.hero(1), 1, 2)), (std::vector<int>{3}));
}

TEST_F(TargetsTest, LowestShareFirstWithTiesInStoreOrder) {
    b.ctx->HeroModels.loadWithIds(npcsAt({1}));
    b.ctx->NpcModels.loadWithIds(npcsAt({1, 2, 3, 4}));
    const double shares[] = {0.5, 0.25, 0.25, 0.9};
    // Hp is set as a share of each unit's own total, since shares decide the order. Places 2 and 3
    // tie at 0.25, and num 2 takes just those.
    for (int p = 1; p <= 4; ++p) b.npc(p)[FightUnit::hp] = b.npc(p)[FightUnit::totalHp] * shares[p - 1];
    b.make();
    EXPECT_EQ(positionsOf(b.controller->pNpc->getTargets(b.hero(1), 5, 2)), (std::vector<int>{2, 3}));
}

TEST_F(TargetsTest, RandomRangeShufflesFromTheLastPlace) {
    b.ctx->HeroModels.loadWithIds(npcsAt({1}));
    b.ctx->NpcModels.loadWithIds(npcsAt({1, 2, 3}));
    b.make();
    ScriptedFightRandom r{0, 0};  // [1,2,3] -> swap 3rd and 1st -> [3,2,1] -> swap 2nd and 1st -> [2,3,1]
    b.ctx->setRandom(&r);
    EXPECT_EQ(positionsOf(b.controller->pNpc->getTargets(b.hero(1), 2, 2)), (std::vector<int>{2, 3}));
    EXPECT_EQ(r.left(), 0u);
    // r lives on this test's stack while the context belongs to the fixture, so the pointer is
    // taken back before r goes away.
    b.ctx->setRandom(nullptr);
}

TEST_F(TargetsTest, APetAttacksFromLineTwo) {
    b.ctx->HeroModels.loadWithIds(npcsAt({1}));
    FightUnit& pet = b.ctx->HeroModels.setFairy(fx.extra["pet"]);
    b.ctx->NpcModels.loadWithIds(npcsAt({1, 2, 3, 4, 5, 6}));
    b.make();
    EXPECT_EQ(positionsOf(b.controller->pNpc->getTargets(pet, 1, 2)), (std::vector<int>{2, 1}));
}

TEST_F(TargetsTest, AHealPicksItsOwnSideItselfIncluded) {
    b.ctx->HeroModels.loadWithIds(npcsAt({1, 5}));  // 2005 is the healer with skill 104 (range 5, num 2)
    b.ctx->NpcModels.loadWithIds(npcsAt({1, 2}));
    b.hero(5)[FightUnit::hp] = 10;
    b.make();
    const Json record =
        b.controller->pHero->makeAtk(b.hero(5), *b.controller->pNpc, *b.ctx->skill(104)).value().toJson();
    std::set<std::string> ids;
    for (const Json& h : record["under_atkers"]) ids.insert(h["id"].get<std::string>());
    EXPECT_EQ(ids, (std::set<std::string>{b.hero(1).id, b.hero(5).id}));
    // At 10 hp the healer has the lowest share, which puts it ahead of place 1.
    EXPECT_EQ(record["under_atkers"][0]["id"], b.hero(5).id);
    EXPECT_GT(record["under_atkers"][0]["damage"].get<double>(), 0);
}

// Fight powers H (the player's) and N (the enemy's) -> the side marked up and its factor.
TEST(MarkUpTest, StrongerSideByGap) {
    FightFixture fx;
    fx.config = FightConfig{};
    fx.config.FIGHT_ATTACK_RATE = 1;
    fx.config.FIGHT_MAX_BOUTS = 1;
    auto ctx = fx.context();
    ctx->HeroModels.loadWithIds(npcsAt({1}));
    ctx->NpcModels.loadWithIds(npcsAt({1}));
    FightUnit& h = *ctx->HeroModels.findWithIndex(1);
    FightUnit& n = *ctx->NpcModels.findWithIndex(1);
    h[FightUnit::_crit] = n[FightUnit::_crit] = 0.2;
    h[FightUnit::_dodge] = n[FightUnit::_dodge] = 0.1;
    RecordingFightView view;
    RecordingEventSink events;
    // Each step starts just above its bound: 6000 against 5000 still gives 1 and 6001 gives 1.05;
    // 7000 gives 1.05 and 7001 gives 1.08; 10000 gives 1.08 and 10001 gives 1.1.
    const struct {
        double H, N;
        bool player;
        double factor;
    } cases[] = {{5000, 5000, false, 1},    {6000, 5000, true, 1},     {6001, 5000, true, 1.05},
                 {5000, 7000, false, 1.05}, {5000, 7001, false, 1.08}, {10000, 5000, true, 1.08},
                 {10001, 5000, true, 1.1},  {6001, 5000, true, 1.05}};  // the last after 1.1: no compounding
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.H) + " vs " + std::to_string(c.N));
        h[FightUnit::atk] = c.H;
        ctx->NpcModels.combat = c.N;
        // The mark-up is applied while a controller is built, so each row sets both powers first
        // and then builds a new one. It starts from _crit and _dodge, which stay at 0.2 and 0.1,
        // so the last row gives 0.2 x 1.05 = 0.21 even after a 1.1.
        FightController controller(*ctx, view, events, InstantPlayer::factory(nullptr));
        FightUnit& up = c.player ? h : n;
        FightUnit& other = c.player ? n : h;
        EXPECT_NEAR(up[FightUnit::crit], 0.2 * c.factor, 1e-12);
        EXPECT_NEAR(up[FightUnit::dodge], 0.1 * c.factor, 1e-12);
        EXPECT_NEAR(other[FightUnit::crit], 0.2, 1e-12);
    }
}

TEST(FightRandomTest, DerivedDrawsFromTheUniformOne) {
    ScriptedFightRandom r{0.25, 0.999999, 0, 0.5};
    // 1 + 0.25 x 0.4 = 1.1. In the next draws 0.999999 x 6 rounds down to 5, plus 1 is 6, and 0
    // gives 1. between(2, 2) still uses up the 0.5, which is why the fifth draw throws.
    EXPECT_DOUBLE_EQ(r.between(1, 1.4), 1.1);
    EXPECT_EQ(r.oneTo(6), 6);
    EXPECT_EQ(r.oneTo(6), 1);
    EXPECT_DOUBLE_EQ(r.between(2, 2), 2);
    EXPECT_THROW(r.uniform(), Error);  // running out fails the test that scripted too few

    // The default source: the top 53 bits of mt19937_64 from the seed.
    FightRandom seeded(42);
    std::mt19937_64 engine(42);
    // The divisor is 2 to the 53rd, so the quotient is exact as a double and EXPECT_EQ can compare
    // it without a tolerance.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seeded.uniform(), static_cast<double>(engine() >> 11) / 9007199254740992.0);
}

}  // namespace
}  // namespace qz::fight::test
