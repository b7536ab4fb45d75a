/*
 * Plays a whole fight through the installed wiring instead of a hand-built context, and checks
 * what passes between the game's stores and the battle's. The constructor installs both wirings
 * and fills the guard and pet stores; the test loads the two sides from them, compares units with
 * their source records, then runs an automatic fight on a recording view. After that it tries a
 * load that must fail and empties the stores through the registry. The steps share one context, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "lib/App.h"
#include "lib/StoreRegistry.h"
#include "models/FairyModels.h"
#include "models/GuardModels.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/CombatantPet.h"
#include "views/fight/FightController.h"
#include "views/fight/InstantPlayer.h"
#include "views/fight/RecordingFightView.h"
#include "views/fight/VfxHelper.h"

namespace {

using qz::GuardModels;
using qz::Json;
using namespace qz::fight;

// The client's own wiring over the shipped tables: six guard cards, the pet store's combatant and
// the enemy team 3001 with its pet.
class BattleWiringTest : public testsupport::ModelsTest {
protected:
    BattleWiringTest() {
        qz::Wiring::install();
        BattleWiring::install();
        const long mercenaries[] = {180101, 180102, 180103, 180104, 180105, 180106};
        // The cards get ids 1 to 6, the ids loadWithGuardIds is given below, so 99 is an id the
        // store lacks.
        for (long i = 0; i < 6; ++i)
            GuardModels::create({{"id", i + 1}, {"baseMercenary.id", mercenaries[i]}, {"level", 10}});
        GuardModels::reCalcAll();
        qz::FairyModels::create({{"id", 77}, {"baseAnimal.id", 6}, {"level", 12}, {"status", 1}});
    }
    // The auto flag is reached through a static call and outlives the test, so it is put back for
    // the tests that follow.
    ~BattleWiringTest() override { FightController::is_auto() = false; }
};

TEST_F(BattleWiringTest, ShippedTablesPlayASixOnSixFightAndTheSoftRestartEmptiesTheStores) {
    EXPECT_TRUE(qz::StoreRegistry::isRegistered("SkillModels"));
    ASSERT_TRUE(VfxHelper::particleMaker());
    EXPECT_NE(VfxHelper::particleMaker()("vfx/drop_coin.plist"), nullptr);
    BattleContext& ctx = BattleWiring::fightContext();
    EXPECT_EQ(ctx.config.FIGHT_MAX_BOUTS, 30);
    EXPECT_EQ(ctx.config.FIGHT_ANIMAL_ADD_ANGER, 10);
    EXPECT_EQ(ctx.config.FIGHT_SPEED_RATE, 1.5);

    ctx.HeroModels.loadWithGuardIds({1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(CombatantPet::record().is_object());
    const FightUnit& pet = ctx.HeroModels.setFairy(CombatantPet::record());
    const auto combatant = qz::FairyModels::getCombatant();
    EXPECT_EQ(pet.base_skill, combatant->field("base_skill").get<long>());
    EXPECT_EQ(pet.getFairySkills(), combatant->getSkills());
    EXPECT_EQ(pet[FightUnit::atk], combatant->field("atk").get<double>());
    EXPECT_EQ(CombatantPet::upInfo(), combatant->getUpInfo());
    ctx.NpcModels.loadWithTeamId(3001);
    // Six fighters and the pet make seven, so units() counts the pet as well.
    ASSERT_EQ(ctx.HeroModels.units().size(), 7u);
    ASSERT_EQ(ctx.NpcModels.units().size(), 7u);  // six and the pet 4001
    // The units carry the guard store's final cards: stats, skills, talent additions.
    const auto card = GuardModels::find(1);
    const FightUnit& first = *ctx.HeroModels.findWithIndex(1);
    EXPECT_EQ(first[FightUnit::atk], card->field("atk").get<double>());
    EXPECT_EQ(first[FightUnit::crit], card->field("crit").get<double>());
    EXPECT_EQ(first.c_skill, card->field("c_skill").get<long>());
    EXPECT_EQ(first.getAdditionEffects(first.c_skill), (std::vector<long>{301, 302}));

    int fairySkills = 0;
    std::any seenView;
    qz::app().bind("fairy_skill_before", [&](qz::BaseClass&, const qz::Args& args) {
        ++fairySkills;
        // Keeps the first argument so that it can be compared with the view while that view still
        // exists.
        if (!args.empty()) seenView = args[0];
    });
    FightLog log;
    {
        RecordingFightView view(false);
        // The wired sink outlives this block and view does not, so view is set here and cleared
        // before the block ends.
        BattleWiring::events().view = &view;
        FightController::is_auto() = true;
        FightController controller(ctx, view, BattleWiring::events(), InstantPlayer::factory(&log), &log);
        controller.start();
        view.runUntilIdle();
        BattleWiring::events().view.reset();
        // The pointer form of any_cast gives null for an empty value or another type, so a missing
        // argument stops the test here instead of being dereferenced on the next line.
        ASSERT_NE(std::any_cast<RecordingFightView*>(&seenView), nullptr);
        EXPECT_EQ(*std::any_cast<RecordingFightView*>(&seenView), &view);
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().kind, FightLogEntry::Kind::End);
    EXPECT_GT(fairySkills, 0);
    EXPECT_TRUE(errors.empty());

    // A card the guard store lacks fails the load by name; the side keeps its units.
    EXPECT_THROW(
        {
            try {
                // A valid id stands ahead of the missing one, so a load that replaced units as it
                // went would show up in the size check below.
                ctx.HeroModels.loadWithGuardIds({1, 99, 0, 0, 0, 0});
            } catch (const qz::Error& e) {
                EXPECT_STREQ(e.what(), "table guard card, id 99, column id: is not in the guard store");
                // Rethrown so that EXPECT_THROW still sees the exception after its text is
                // checked.
                throw;
            }
        },
        qz::Error);
    EXPECT_EQ(ctx.HeroModels.units().size(), 7u);

    // ctx was taken before this call: its stores are emptied in place, and the same reference
    // loads a team again below.
    qz::StoreRegistry::destroyAll();
    EXPECT_TRUE(ctx.HeroModels.units().empty());
    EXPECT_TRUE(ctx.NpcModels.units().empty());
    // The context lives on: ids are never reused while the app runs.
    ctx.NpcModels.loadWithTeamId(3003);
    // A counter that restarted with the emptied store would give this unit NpcModels-1.
    EXPECT_NE(ctx.NpcModels.units().front()->id, "NpcModels-1");
}

}  // namespace
