/*
 * A throwaway folder of texture files and a small JSON table set feed `FightPreLoad::textures`,
 * and the returned paths are compared in order with the expected lists. Rows lead to files by a
 * chain: unit to skill, skill to its vfx or skill effect, and from there to a vfx row whose type
 * decides the kind of file. The second test goes through `FightView::preload` with the real
 * wiring, and checks when the callback runs against the app's `loading_count`.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/App.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "support/TableFolder.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightPreLoad.h"
#include "views/fight/JsonFightTables.h"
#include "views/fight/screen/FightView.h"

namespace {

using qz::Json;
using qz::fight::FightPreLoad;
using Files = std::vector<std::string>;

// An npc and a card of the player's, a pet, their skills and effects, and one vfx of each type.
const Json kTables = Json::parse(R"({
  "npc": {"2001": {"id": 2001, "bone": "npc_a", "c_skill": 11}},
  "mercenary": {"180101": {"id": 180101, "bone": "hero_b", "c_skill": 12}},
  "animal": {"4001": {"id": 4001, "bone": "pet_c", "skill": "13:1#11:5"}},
  "skill": {"11": {"id": 11, "conjure_vfx": 9003, "strike_vfx": 9002, "skill_effect": "21"},
            "12": {"id": 12, "strike_vfx": 9001},
            "13": {"id": 13, "fly_vfx": 9005}},
  "skill_effect": {"21": {"id": 21, "effect": 9006}, "22": {"id": 22, "effect": 9007}},
  "vfx": {"9001": {"id": 9001, "type": 1, "effect": "sparks"}, "9002": {"id": 9002, "type": 2, "effect": "boom"},
          "9003": {"id": 9003, "type": 3, "effect": "hit"}, "9004": {"id": 9004, "type": 4, "effect": "odd"},
          "9005": {"id": 9005, "type": 2, "effect": "wave"}, "9006": {"id": 9006, "type": 2, "effect": "buff"},
          "9007": {"id": 9007, "type": 2, "effect": "talent"}, "9008": {"id": 9008, "type": 3, "effect": "dodge"}}
})");

// Member order matters: `folder` must exist before the constructor body writes files under its
// root.
class FightPreLoadTest : public testsupport::ModelsTest {
protected:
    FightPreLoadTest() {
        // Numbered files stop at the first one missing: 03-4 is never reached.
        for (const char* file : {"res/fight/03-1.png", "res/fight/03-2.png", "res/fight/03-4.png",
                                 "res/vfx/hit/hit-1.png", "res/vfx/hit/hit-2.png", "res/vfx/dodge/dodge-1.png"}) {
            // An `ofstream` does not create directories, so the parents are made first.
            std::filesystem::create_directories((folder.root / file).parent_path());
            std::ofstream(folder.root / file) << "png";
        }
    }
    // Runs the gathering with the fixture's tables and 9008 as the dodge vfx. The talent lookup
    // knows the card 180101 alone and answers null for other ids. Its 22 is a `skill_effect` row,
    // so the path is 22, vfx 9007, then `talent.png`.
    Files textures(const Json& options) const {
        const FightPreLoad::Talents talents = [](long configId) -> Json {
            return configId == 180101 ? Json{{"c_skill", {22}}, {"h_skill", Json::array()}} : Json();
        };
        return FightPreLoad::textures(options, tables, talents, 9008);
    }

    testsupport::TableFolder folder{"qz_fight_preload_"};
    qz::fight::JsonFightTables tables{kTables};
};

TEST_F(FightPreLoadTest, GathersBackgroundUnitsPetsExtrasAndDodgeInOrderEachOnce) {
    // Of the extra vfx, 9001 and 9004 have types that yield no file, and 9002 is `boom`, which the
    // npc's skill already brought. So this list adds nothing to the result.
    const Json options = {
        {"scene_id", 3}, {"unit_ids", {2001, 180101}}, {"fairy_ids", {4001}}, {"vfx_ids", {9001, 9002, 9004}}};
    const Files map = {"res/fight/03-1.png", "res/fight/03-2.png"};
    // Skill 11 gives its conjure vfx 9003 first, as two numbered frames, then the strike vfx 9002,
    // then effect 21, which leads to vfx 9006.
    const Files npc = {"res/anims/npc_a/npc_a.png", "res/vfx/hit/hit-1.png", "res/vfx/hit/hit-2.png",
                       "res/vfx/boom/boom.png", "res/vfx/buff/buff.png"};
    const Files card = {"res/anims/hero_b/hero_b.png"};  // its skill's vfx is particles: no file
    const Files talent = {"res/vfx/talent/talent.png"};
    // The pet's second skill repeats the npc's files: each is loaded once.
    const Files rest = {"res/anims/pet_c/pet_c.png", "res/vfx/wave/wave.png", "res/vfx/dodge/dodge-1.png"};
    // Flattens the groups into one list, so the comparison checks the order between groups as well
    // as inside them.
    const auto join = [](std::initializer_list<Files> parts) {
        Files all;
        for (const Files& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    EXPECT_EQ(textures(options), join({map, npc, card, talent, rest}));

    Json pvp = options;
    pvp["is_pvp"] = true;
    EXPECT_EQ(textures(pvp), join({map, npc, card, rest})) << "a replay shows no talents of the player's";
    // Copied from `options`, not from `pvp`, so this variant differs from the first by one flag
    // and the talent texture is expected again.
    Json noMap = options;
    noMap["no_map"] = true;
    EXPECT_EQ(textures(noMap), join({npc, card, talent, rest}));

    // The defaults: the shipped scene 1, units 1-4 (rows the fixture lacks), and the dodge.
    EXPECT_EQ(textures(Json::object()), (Files{"res/fight/01-1.png", "res/vfx/dodge/dodge-1.png"}));
}

// `spinnerAtDone` starts at -1, a value the count cannot match by accident, so a callback that
// never ran is told apart from one that ran at the wrong time. The count is compared with its
// value before the call, not with zero.
TEST_F(FightPreLoadTest, TheBattleViewPreloadsBehindTheSpinnerUntilDone) {
    qz::Wiring::install();
    qz::fight::BattleWiring::install();
    const auto app = qz::App::current();
    ASSERT_TRUE(app);
    const int before = app->loading_count;
    int done = 0;
    int spinnerAtDone = -1;
    qz::FightView::preload({{"unit_ids", {2001, 2002}}}, [&] {
        ++done;
        spinnerAtDone = app->loading_count;
    });
    EXPECT_EQ(done, 0) << "textures load on later frames";
    EXPECT_EQ(app->loading_count, before + 1);
    clock.advance(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(spinnerAtDone, before + 1) << "the spinner stays up until done has run";
    EXPECT_EQ(app->loading_count, before);
}

}  // namespace
