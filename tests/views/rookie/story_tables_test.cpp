/*
 * Loads faulty dialogue rows from tables written by the test and checks which ones Story::load
 * skips, what it logs, and which hooks it then listens to.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/StoreRegistry.h"
#include "support/TableFolder.h"
#include "support/WiredGameTest.h"
#include "views/rookie/Story.h"

namespace {

using qz::Story;

// Tables of the test's own, read before anything else in this program reads them.
class StoryTablesTest : public testsupport::WiredGameTest {
protected:
    // The tables must be written before enterGameWithTables(), since the client reads them from
    // then on. The folder member is already built when this body runs.
    StoryTablesTest() : WiredGameTest("qz_story_tables_") {
        tables.write("dialogue_event", R"({
            "1": {"id": 1, "condition": "", "dialogue_id": "1"},
            "2": {"id": 2, "condition": "x:5", "dialogue_id": "1"},
            "3": {"id": 3, "condition": "2:", "dialogue_id": "1"},
            "4": {"id": 4, "condition": "2:3003"}
        })");
        tables.write("dialogue", R"({"1": {"id": 1, "name": "甲", "dialogue": "乙"}})");
        enterGameWithTables();
        console.clear();
    }
    ~StoryTablesTest() override { qz::StoreRegistry::destroyAll(); }

    testsupport::TableFolder tables{"qz_story_tables_data_"};
};

TEST_F(StoryTablesTest, RowsWithoutAKindOrTargetAreSkippedAndAMissingListIsDialogueZero) {
    Story::load();
    EXPECT_TRUE(console.contains("dialogue_event 1 has no kind: skipped"));
    EXPECT_TRUE(console.contains("dialogue_event 2 has no kind: skipped"));
    EXPECT_TRUE(console.contains("dialogue_event 3 has no target: skipped"));
    // No `dialogue_id`: "0", which has no row, so one empty bubble.
    EXPECT_TRUE(console.contains("dialogue 0 of dialogue_event 4 (dialogue_id 0) not found"));
    const auto& passages = Story::shared().passages;
    ASSERT_EQ(passages.size(), 1u);
    // Row 4's "2:3003" files its passages under kind 2, target 3003.
    ASSERT_EQ(passages.at(2).at(3003).size(), 1u);
    // Only kind 2 has a passage left, so its hook alone gets a listener.
    EXPECT_FALSE(qz::app().hasListener("enterDungeon"));
    EXPECT_TRUE(qz::app().hasListener("startFight"));
}

}  // namespace
