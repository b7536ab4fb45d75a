/*
 * Checks the login, level and online awards, whose state comes from one openAwardUI reply combined
 * with the role's level. Claimed rows arrive as bit masks; from them the store derives a status
 * for each row and the counts behind the prompts. Events of the app and of the store are recorded
 * into one list, so their relative order can be checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/StoreRegistry.h"
#include "models/PackageModels.h"
#include "support/ModelsTest.h"

namespace {

using qz::Json;
using qz::PackageModels;
using ::testing::ElementsAre;

// The role is at level 12: level rows 5 and 10 are reached, 15 and 20 not.
class PackageTest : public testsupport::ModelsTest {
protected:
    PackageTest() {
        PackageModels::setup();
        record(qz::app(), {"package_prompt", "cancel_package_prompt"});
        record(*PackageModels::store(), {"refresh", "no_online_award", "load_error"});
    }
    ~PackageTest() override { PackageModels::reset(); }

    void open(const Json& fields) {
        Json reply = {{"message", 1}, {"loginNum", 2}, {"signNum", 0}, {"isSign", 1}, {"onlineNum", 0}};
        // Fields of the caller replace the defaults, so a test names just what matters to it.
        for (auto& [k, v] : fields.items()) reply[k] = v;
        PackageModels::load();
        answer("ROLE.openAwardUI", reply);
    }
    static std::vector<int> statuses(const Json& rows) {
        std::vector<int> out;
        for (const auto& row : rows) out.push_back(row["status"].get<int>());
        return out;
    }
};

TEST_F(PackageTest, ClaimedRowsStayClaimedAndAreNotCounted) {
    // Login row 4 (5 days) is claimed though only 2 days are counted; level row 3 (15) though the
    // role is 12. Bit n is row n.
    open({{"loginAwardStatus", (1 << 4) | (1 << 1)}, {"levelAwardStatus", 1 << 3}});
    // Status 0 can be claimed, 1 is not reached yet and 2 is claimed. The mask sets bits 1 and 4,
    // so rows 1 and 4 give 2, and of the others row 2 is reached with 2 days.
    EXPECT_THAT(statuses(PackageModels::loginAward()), ElementsAre(2, 0, 1, 2));
    EXPECT_THAT(statuses(PackageModels::levelAward()), ElementsAre(0, 0, 2, 1));
    EXPECT_EQ(PackageModels::loginCount(), 1);
    EXPECT_EQ(PackageModels::levelCount(), 2);
    // The prompts come before "refresh".
    EXPECT_THAT(raised, ElementsAre("package_prompt", "refresh"));

    PackageModels::loginCountMinus();
    PackageModels::loginCountMinus();  // never below 0
    EXPECT_EQ(PackageModels::loginCount(), 0);
}

TEST_F(PackageTest, LevelUpsReopenUnclaimedRowsAndNeverCountTwice) {
    open({{"levelAwardStatus", 1 << 1}, {"loginAwardStatus", 0b1110}});
    EXPECT_EQ(PackageModels::levelCount(), 1);  // row 2 only; row 1 claimed
    // Row 2 becomes claimed here, which the later statuses show; the count is lowered by a
    // separate call.
    PackageModels::getLevel(2);
    PackageModels::levelCountMinus();
    raised.clear();
    qz::app().emit("role_level_up", 15);
    qz::app().emit("role_level_up", 15);
    EXPECT_EQ(PackageModels::levelCount(), 1);  // row 3 alone, however often the level is raised
    EXPECT_THAT(statuses(PackageModels::levelAward()), ElementsAre(2, 2, 0, 1));
    EXPECT_THAT(raised, ElementsAre("package_prompt", "package_prompt"));
}

TEST_F(PackageTest, NothingToClaimCancelsThePromptAndOnlineAwardsRunOut) {
    open({{"levelAwardStatus", 0b110}, {"loginAwardStatus", 0b110}, {"onlineNum", 2}});
    // Rows 1 and 2 are claimed in both masks, and the later rows need more than level 12 or 2
    // days, so nothing is left to prompt for.
    EXPECT_THAT(raised, ElementsAre("cancel_package_prompt", "refresh"));
    EXPECT_EQ(PackageModels::getOnlineAward()["id"], 3);
    PackageModels::setOnlineNum(3);
    // With two awards taken the next is 3; after the third none follows.
    EXPECT_TRUE(PackageModels::getOnlineAward().is_null());
    EXPECT_EQ(raised.back(), "no_online_award");

    PackageModels::getData();
    answer("ROLE.openAwardUI", {{"message", 4}}, 4);
    EXPECT_EQ(raised.back(), "load_error");
    qz::StoreRegistry::destroyAll();
    EXPECT_EQ(PackageModels::levelCount(), 0);
    EXPECT_TRUE(PackageModels::levelAward().empty());
}

}  // namespace
