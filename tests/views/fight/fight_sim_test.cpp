/*
 * Runs whole fights in the simulator on fixture data and judges the action lists that come back.
 * The fixture supplies tables, guards and config; a test builds a FightSim from them and its
 * options, calls run with a seed, then reads the result as JSON lines or as parsed entries.
 * Between runs of one simulator only the seed changes, so equal seeds must give equal text. The
 * load tests skip the simulator: they edit table rows, load a team into a BattleContext and
 * compare the error text and the units left in it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "FightFixture.h"
#include "views/fight/FightController.h"
#include "views/fight/FightSim.h"

namespace qz::fight::test {
namespace {

FightSim::Options sixVsSix() {
    FightSim::Options o;
    o.heroCards = {1001, 1002, 1003, 1004, 1005, 1006};
    o.enemyTeam = 3001;
    return o;
}

class FightSimTest : public ::testing::Test {
protected:
    FightFixture fx;
    FightSim::Options options() {
        FightSim::Options o = sixVsSix();
        o.pet = fx.extra["pet"];
        return o;
    }
};

TEST_F(FightSimTest, SameSeedSameActionListByteForByte) {
    FightSim sim(fx.tables, &fx.guards, fx.config, options());
    FightSim other(fx.tables, &fx.guards, fx.config, options());
    // The last two seeds need more than 32 bits: (1 << 32) + 7 is 4294967303.
    for (std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{42}, (std::uint64_t{1} << 32) + 7,
                               std::numeric_limits<std::uint64_t>::max()}) {
        const std::string first = FightSim::jsonLines(sim.run(seed));
        // A second run on the same simulator shows whether the first left state behind; the run on
        // `other` shows whether the result depends on the instance.
        EXPECT_EQ(first, FightSim::jsonLines(sim.run(seed))) << seed;
        EXPECT_EQ(first, FightSim::jsonLines(other.run(seed))) << seed;
        EXPECT_NE(first.find("\"end\""), std::string::npos);
    }
    // Without this, a simulator that ignored its seed would pass all the equalities above.
    EXPECT_NE(FightSim::jsonLines(sim.run(1)), FightSim::jsonLines(sim.run(2)));
}

// Committed action lists; QZ_WRITE_GOLDEN=1 rewrites them after a deliberate change.
TEST_F(FightSimTest, GoldenActionLists) {
    FightSim sim(fx.tables, &fx.guards, fx.config, options());
    for (const auto& [seed, name] :
         {std::pair{std::uint64_t{1}, "golden_seed_1.jsonl"}, std::pair{std::uint64_t{42}, "golden_seed_42.jsonl"},
          std::pair{std::numeric_limits<std::uint64_t>::max(), "golden_seed_max.jsonl"}}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("tests/data/fight/") + name;
        const std::string lines = FightSim::jsonLines(sim.run(seed));
        // Setting the variable to any value counts, even 0, as only its presence is tested. The
        // temporary stream closes at the end of the statement, so the read below sees the finished
        // file and compares the list with itself.
        if (std::getenv("QZ_WRITE_GOLDEN")) std::ofstream(path) << lines;
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::stringstream golden;
        golden << in.rdbuf();
        // Compared inside EXPECT_TRUE so that a mismatch prints the seed and path instead of two
        // complete action lists.
        EXPECT_TRUE(golden.str() == lines) << "the fight of seed " << seed << " differs from " << path;
    }
}

// Hit points within 0..totalHp, energy not below 0 and a pet's not above 100, one action or pass
// per turn, at most FIGHT_MAX_BOUTS rounds and one end; both outcomes occur.
TEST_F(FightSimTest, ManySeedsKeepTheInvariants) {
    FightSim::Options o;
    o.heroCards = {1001, 1002, 1003, 0, 0, 0};
    o.pet = fx.extra["pet"];
    o.enemyTeam = 3002;
    FightSim sim(fx.tables, &fx.guards, fx.config, o);
    // Turns that each finished round must show, from both sides together. The number stays 6 for
    // the whole fight, whoever has fallen by then.
    const std::size_t units = 6;
    std::set<bool> outcomes;
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<Json> log = FightLogEntry::toJson(sim.run(seed));
        int rounds = 0, ends = 0;
        std::size_t turns = 0;
        std::map<std::string, double> totals;
        // The units are read after run, so totals belong to this seed's fight and hold totalHp as
        // it stands at the end.
        for (const auto& u : sim.context().HeroModels.units()) totals[u->id] = (*u)[FightUnit::totalHp];
        for (const auto& u : sim.context().NpcModels.units()) totals[u->id] = (*u)[FightUnit::totalHp];
        for (std::size_t i = 0; i < log.size(); ++i) {
            const Json& j = log[i];
            if (j.contains("round")) {
                // A round is checked when the next one opens, so the first header has nothing to
                // check. The last round is only held to at most 6 turns after the loop, because a
                // fight may end partway through it.
                if (rounds > 0) {
                    ASSERT_EQ(turns, units) << "round " << rounds;
                }
                ++rounds;
                turns = 0;
            } else if (j.contains("pass")) {
                ++turns;
            } else if (j.contains("action")) {
                const Json& a = j["action"];
                // An action with user_trigger true comes on top of the turn order, so it is not
                // counted.
                if (a["user_trigger"] != true) ++turns;
                for (const Json& h : a["under_atkers"]) {
                    ASSERT_GE(h["hp"].get<double>(), 0);
                    // An id missing from totals reads as 0 here, so a hit that leaves an unknown
                    // unit with hit points fails too.
                    ASSERT_LE(h["hp"].get<double>(), totals[h["id"].get<std::string>()]);
                }
            } else if (j.contains("end")) {
                ++ends;
                ASSERT_EQ(i, log.size() - 1);
                outcomes.insert(j["win"].get<bool>());
            }
        }
        ASSERT_LE(turns, units);
        ASSERT_EQ(ends, 1);
        ASSERT_LE(rounds, static_cast<int>(fx.config.FIGHT_MAX_BOUTS));
        for (const FightUnitModels* s : {&sim.context().HeroModels, &sim.context().NpcModels})
            for (const auto& u : s->units()) {
                ASSERT_GE((*u)[FightUnit::energy], 0);
                if (u->isFairy) {
                    ASSERT_LE((*u)[FightUnit::energy], 100);
                }
                ASSERT_GE((*u)[FightUnit::hp], 0);
                ASSERT_LE((*u)[FightUnit::hp], (*u)[FightUnit::totalHp]);
            }
    }
    EXPECT_EQ(outcomes, (std::set<bool>{false, true}));
}

// A bad row stops the load before anything changes, naming table, id and column.
TEST(FightLoadTest, BadRowsFailTheLoadAndKeepTheStore) {
    // In each case spoil edits the parsed tables, load asks for something that depends on the
    // edit, and message is the complete error text. Where spoil is empty, load itself asks for an
    // id that has no entry, such as team 3999.
    const struct {
        const char* name;
        std::function<void(Json&)> spoil;
        std::function<void(BattleContext&)> load;
        const char* message;
    } cases[] = {
        {"npc without a row", [](Json& t) { t["npc_team"]["3002"]["team"] = "2999:1"; },
         [](BattleContext& c) { c.NpcModels.loadWithTeamId(3002); }, "table npc, id 2999, column id: has no row"},
        {"animal without a row", [](Json& t) { t["npc_team"]["3002"]["base_animal_id"] = 4999; },
         [](BattleContext& c) { c.NpcModels.loadWithTeamId(3002); }, "table animal, id 4999, column id: has no row"},
        {"skill without a row", [](Json& t) { t["npc"]["2005"]["c_skill"] = 199; },
         [](BattleContext& c) { c.NpcModels.loadWithTeamId(3002); },
         "table npc, id 2005, column c_skill: names skill 199, which has no row"},
        {"skill effect without a row", [](Json& t) { t["skill"]["105"]["skill_effect"] = "299"; },
         [](BattleContext& c) { c.NpcModels.loadWithTeamId(3001); },
         "table skill_effect, id 299, column id: has no row"},
        {"npc team without a row", [](Json&) {}, [](BattleContext& c) { c.NpcModels.loadWithTeamId(3999); },
         "table npc_team, id 3999, column id: has no row"},
        {"npc team without a unit", [](Json& t) { t["npc_team"]["3002"]["team"] = ""; },
         [](BattleContext& c) { c.NpcModels.loadWithTeamId(3002); },
         "table npc_team, id 3002, column team: places no unit"},
        {"team entry", [](Json& t) { t["npc_team"]["3002"]["team"] = "2001:9"; },
         [](BattleContext& c) { c.NpcModels.loadWithTeamId(3002); },
         "table npc_team, id 3002, column team: entry \"2001:9\" is no npc id and position 1-6"},
        {"stat that is no number", [](Json& t) { t["npc"]["2005"]["atk"] = "12a"; },
         [](BattleContext& c) { c.NpcModels.loadWithTeamId(3002); }, "table npc, id 2005, column atk: is no number"},
        {"card the store lacks", [](Json&) {},
         [](BattleContext& c) {
             c.NpcModels.loadWithGuardIds({1001, 1999, 0, 0, 0, 0});
         },
         "table guard card, id 1999, column id: is not in the guard store"},
        {"free pet skill", [](Json& t) { t["skill"]["110"]["anger"] = 0; },
         [](BattleContext& c) { c.NpcModels.loadWithTeamId(3001); },
         "table animal, id 4001, column base_skill: skill 110 costs no energy (anger must be below 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed anew for each case, so one case's edit cannot reach the next.
        Json tables = readFixture("tables.json");
        JsonGuardSource guards(readFixture("cards.json"));
        const Json system = readFixture("fight.json")["system"];
        const FightConfig config = FightConfig::fromSystemConfig(system);
        JsonFightTables good(tables);
        BattleContext ctx(good, &guards, config);
        ctx.NpcModels.loadWithTeamId(3003);
        // Ids are copied out before the edit below; they are the content expected after the failed
        // load.
        const std::vector<std::string> before = [&] {
            std::vector<std::string> ids;
            for (const auto& u : ctx.NpcModels.units()) ids.push_back(u->id);
            return ids;
        }();
        c.spoil(tables);
        JsonFightTables bad(tables);
        BattleContext spoiled(bad, &guards, config);
        // Team 3003 goes in first to give the failed load something to leave untouched. The call
        // stands outside the try, so 3003 must load even from the edited tables.
        spoiled.NpcModels.loadWithTeamId(3003);
        try {
            c.load(spoiled);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        std::vector<std::string> after;
        for (const auto& u : spoiled.NpcModels.units()) after.push_back(u->id);
        EXPECT_EQ(after, before);
    }
}

// A numeric string is accepted ("30" becomes 30) and a missing setting reads as 0, while text that
// is no number throws.
TEST(FightLoadTest, ASettingThatIsNoNumberIsAnError) {
    EXPECT_EQ(FightConfig::fromSystemConfig(Json{{"FIGHT_MAX_BOUTS", "30"}}).FIGHT_MAX_BOUTS, 30);
    EXPECT_EQ(FightConfig::fromSystemConfig(Json::object()).FIGHT_ANIMAL_ADD_ANGER, 0);
    EXPECT_THROW(FightConfig::fromSystemConfig(Json{{"FIGHT_MAX_BOUTS", "thirty"}}), Error);
}

}  // namespace
}  // namespace qz::fight::test
