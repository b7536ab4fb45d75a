/*
 * Checks how the astrology and daily task stores turn server replies into row state and events.
 * Star replies are answered through the session double, after which the tests compare row
 * statuses, counters and the exact order of events in the shared list. Reward status comes from
 * one bit mask per reply, and the prompt event depends on those statuses or on the star count
 * passing a threshold. Both stores are process-wide, so each fixture sets them up and resets them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "lib/StoreRegistry.h"
#include "models/AstrologyModels.h"
#include "models/ModelRequest.h"
#include "models/TaskModels.h"
#include "support/ModelsTest.h"

namespace {

using qz::AstrologyModels;
using qz::Json;
using qz::TaskModels;
using ::testing::ElementsAre;

class AstrologyTest : public testsupport::ModelsTest {
protected:
    AstrologyTest() {
        AstrologyModels::setup();
        TaskModels::setup();
    }
    ~AstrologyTest() override {
        AstrologyModels::reset();
        TaskModels::reset();
    }
    // Gives the statuses in store order, one per reward: 0 not reached, 1 ready to claim, 2
    // claimed.
    static std::vector<int> statuses() {
        std::vector<int> out;
        for (const auto& r : AstrologyModels::all())
            out.push_back(static_cast<int>(qz::ModelRequest::number(r->field("status"))));
        return out;
    }
};

// Needs no fixture, since the status follows from the mask and the id alone.
TEST(AstrologyStatus, ClaimedBitWinsAndReachedAloneCanBeClaimed) {
    struct Case {
        std::uint64_t bits;
        int id, status;
    };
    // Reward n has its reached bit at n and its claimed bit at n + 11: id 3 uses bits 3 and 14,
    // and id 10 has its claimed bit at 21.
    const Case cases[] = {
        {1u << 3, 3, 1},  {(1u << 3) | (1u << 14), 3, 2},
        {1u << 14, 3, 2},  // claimed without the reached bit: still claimed
        {0, 3, 0},        {1ull << 21, 10, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(AstrologyModels::statusOf(c.bits, c.id), c.status) << c.bits;
}

TEST_F(AstrologyTest, FirstStarCountNeverPromptsAlsoAfterAReset) {
    for (int round = 0; round < 2; ++round) {
        raised.clear();
        // The soft restart drops the class listeners too.
        AstrologyModels::store()->bind("onAwardPromptChange", [this] { raised.push_back("prompt 1"); });
        record(*AstrologyModels::store(), {"onStarNumChange"});
        AstrologyModels::setStarNum(12);  // the first count: no prompt though rewards lie below
        // Dropping to 9 raises the count event but no prompt; it only puts the count below the
        // threshold so that the next call can cross it.
        AstrologyModels::setStarNum(9);
        AstrologyModels::setStarNum(12);  // passes start_num 10
        AstrologyModels::setStarNum(12);
        // The prompt comes before the count event of the call that caused it. The last call
        // repeats 12, so it crosses nothing, yet it still raises the count event.
        EXPECT_THAT(raised, ElementsAre("onStarNumChange", "onStarNumChange", "prompt 1", "onStarNumChange",
                                        "onStarNumChange"));
        // Forgets the previous count, so the 12 that opens the second round is again a first count
        // and must not prompt.
        qz::StoreRegistry::destroyAll();
    }
}

TEST_F(AstrologyTest, StarRepliesAndRewards) {
    AstrologyModels::store()->bind("onAwardPromptChange", [this](qz::BaseClass&, const qz::Args& a) {
        raised.push_back("prompt " + std::to_string(qz::arg<int>(a, 0)));
    });
    record(*AstrologyModels::store(), {"onStarNumChange", "fillData", "refresh", "onReceiveAward"});
    AstrologyModels::load();
    // This is the first star count since setup, so no prompt appears among the three events. The
    // unknown id 99 ends up as a console message and does not stop the rest of the list.
    answer("ASTROLOGY.openAstrology",
           {{"message", 1},
            {"startNum", 4},
            {"astrologyNum", 3},
            {"startLeftList", {{{"id", 1}, {"isBright", 1}}, {{"id", 2}, {"isBright", 0}}, {{"id", 99}}}},
            {"startRightList", {{{"id", 3}}}}});
    EXPECT_THAT(raised, ElementsAre("onStarNumChange", "fillData", "refresh"));
    EXPECT_FALSE(AstrologyModels::getIsEnabled(1));  // lit
    EXPECT_TRUE(AstrologyModels::getIsEnabled(2));
    EXPECT_FALSE(AstrologyModels::getIsEnabled(4));  // not in the list
    EXPECT_TRUE(console.contains("row not found in \"astrology\":99"));
    // The reply sent only an id, so the name has to come from the table row joined to it.
    EXPECT_EQ(AstrologyModels::counter("starRightList")[0]["name"], "天玑");

    raised.clear();
    AstrologyModels::getAward();
    // Bits 1 and 12 mark reward 1 as reached and claimed, bits 3 and 14 do the same for reward 3,
    // and neither bit 2 nor bit 13 is set for reward 2.
    answer("ASTROLOGY.getRewardList",
           {{"message", 1},
            {"refreshNum", 2},
            {"rewardList",
             {{{"id", 1}, {"award", "90001:1"}}, {{"id", 2}, {"award", "90001:2"}}, {{"id", 3}, {"award", "90001:3"}}}},
            {"rewardStatus", (1 << 1) | (1 << 12) | (1 << 3) | (1 << 14)}});
    EXPECT_THAT(statuses(), ElementsAre(2, 0, 2));  // 1 and 3 claimed, none to claim
    EXPECT_EQ(raised.front(), "prompt 0");
    EXPECT_EQ(AstrologyModels::find(2)->field("star_num"), 6);
    EXPECT_EQ(AstrologyModels::counter("awardRefreshNum"), 2);

    raised.clear();
    // A new mask replaces the old one as a whole: reward 3 has no bit here and falls from 2 back
    // to 0. Bit 2 without bit 13 makes reward 2 claimable, which turns the prompt to 1.
    AstrologyModels::onReceiveAward(false, {{"rewardStatus", (1 << 2) | (1 << 12)}});
    EXPECT_THAT(statuses(), ElementsAre(2, 1, 0));
    EXPECT_THAT(raised, ElementsAre("onReceiveAward", "prompt 1"));
    EXPECT_EQ(AstrologyModels::counter("awardRefreshNum"), 2);  // kept when absent
}

TEST_F(AstrologyTest, DailyTasksTakeTheirProgressInLevelOrder) {
    std::vector<Json> chests;
    // Reads the list from inside the event, so the test also requires the new chests to be stored
    // before the event is raised.
    TaskModels::store()->bind("award_change", [&] { chests.push_back(TaskModels::dailyAwardList()); });
    TaskModels::load();
    // Progress may arrive as text or not at all: "2" must become the number 2, and a missing value
    // must become 0. The last entry has no mission id and must not disturb the others.
    answer("TASK.getRoleDailyTask", {{"message", 1},
                                     {"dailyNum", 40},
                                     {"dailyAwardList", {{{"state", 1}}, {{"state", 0}}, {{"state", 0}}}},
                                     {"roleMissionList",
                                      {{{"baseMission.id", 2}, {"state", 1}, {"completeProgress", "2"}},
                                       {{"baseMission.id", 1}, {"state", 0}},
                                       {{"state", 3}}}}});
    std::vector<int> ids;
    for (const auto& t : TaskModels::all()) ids.push_back(t->id().get<int>());
    EXPECT_THAT(ids, ElementsAre(1, 3, 2));  // ascending level
    EXPECT_EQ(TaskModels::find(2)->field("completeProgress"), 2);
    EXPECT_EQ(TaskModels::find(1)->field("completeProgress"), 0);
    EXPECT_EQ(TaskModels::dailyNum(), 40);
    ASSERT_EQ(chests.size(), 1u);
    EXPECT_EQ(chests[0][0]["state"], 1);
}

}  // namespace
