#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <set>

#include "FightFixture.h"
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
    for (std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{42}, (std::uint64_t{1} << 32) + 7,
                               std::numeric_limits<std::uint64_t>::max()}) {
        const std::string first = FightSim::jsonLines(sim.run(seed));
        EXPECT_EQ(first, FightSim::jsonLines(sim.run(seed))) << seed;
        EXPECT_EQ(first, FightSim::jsonLines(other.run(seed))) << seed;
        EXPECT_NE(first.find("\"end\""), std::string::npos);
    }
    EXPECT_NE(FightSim::jsonLines(sim.run(1)), FightSim::jsonLines(sim.run(2)));
}

}  // namespace
}  // namespace qz::fight::test
