/*
 * Looks up skills by table id and checks that the result is a fresh record filled from the row,
 * with derived hit data and no trace left in the store.
 */
#include <gtest/gtest.h>

#include "models/SkillModels.h"
#include "support/ClientTest.h"

namespace {

using qz::Json;
using qz::SkillModels;

class SkillTest : public testsupport::ClientTest {
protected:
    SkillTest() { SkillModels::setup(); }
    ~SkillTest() override { SkillModels::destroyAll(); }
};

TEST_F(SkillTest, FindMakesANewUnsavedRecordOfTheRow) {
    const auto skill = SkillModels::find(400201);
    EXPECT_EQ(skill->field("name"), "龙胆");
    EXPECT_EQ(skill->field("effects"), Json::array({304}));
    EXPECT_EQ(skill->field("harm_times"), Json::array({0.5}));
    // Equals the first entry of harm_times, so a skill with no hits has null here.
    EXPECT_EQ(skill->field("first_harm_time"), 0.5);
    EXPECT_EQ(SkillModels::count(), 0u) << "nothing is stored";
    // Changes just the record in hand, and the next find must not see it.
    skill->set("lock", true);
    EXPECT_FALSE(SkillModels::find(400201)->lookup("lock")) << "each call makes a new record";

    // A leader skill has no effects or hits; an id without a row gives a record with no fields.
    const auto lead = SkillModels::find(500101);
    EXPECT_EQ(lead->field("effects"), Json::array());
    EXPECT_TRUE(lead->field("first_harm_time").is_null());
    EXPECT_FALSE(SkillModels::find(1)->lookup("name"));
}

}  // namespace
