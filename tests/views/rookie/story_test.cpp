/*
 * Checks when a story is shown, how it holds the fight, and how its reading is remembered.
 * StoryMarks turns the stored text into records per role; Story::load compares the current role's
 * record with the dialogue tables and listens only to hooks that still have something unread. A
 * hook then shows a StoryView over the battle, and reading it to the end resumes the fight and
 * writes the mark. Since listeners are chosen at load, a test stores its text first and loads
 * afterwards.
 */
#include "views/rookie/Story.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/StoreRegistry.h"
#include "models/EmbattleModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "platform/touch/TouchInjector.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/ZOrderConfig.h"
#include "views/common/DialogBox.h"
#include "views/fight/FightController.h"
#include "views/fight/screen/FightView.h"
#include "views/rookie/StoryMarks.h"
#include "views/rookie/StoryView.h"

namespace {

using qz::Json;
using qz::Story;
using qz::StoryMarks;
using Record = StoryMarks::Record;

// Records are split by "|", and "-" parts the role from its marks: "1001-1:101;2:5001,5002" means
// that role 1001 has read 101 of kind 1 and 5001 and 5002 of kind 2. "#" in place of the marks
// means everything is read. A record with any unreadable part is dropped whole and logged, while
// its neighbours are kept: "1002-2:a,7" loses the 7 as well.
TEST(StoryMarksCodec, ParsesRecordByRecordAndWritesBackWhatItRead) {
    struct Case {
        const char* text;
        StoryMarks::Records records;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"", {}, false},
        {"1001-1:101;2:5001,5002|1002-#",
         {{1001, {false, {{1, {101}}, {2, {5001, 5002}}}}}, {1002, {true, {}}}},
         false},
        {"x-1:1|1001-1:5", {{1001, {false, {{1, {5}}}}}}, true},
        {"1001-1:5|1002-2:a,7|1003-:4|1004", {{1001, {false, {{1, {5}}}}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        const auto records = StoryMarks::parse(c.text, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(!lines.empty(), c.logged);
        // The records are compared, not the text, because dropped records are not written back.
        EXPECT_EQ(StoryMarks::parse(StoryMarks::format(records)), records);
    }
}

// The client wired and in the game, its team loaded, a battle scene running.
class StoryTest : public testsupport::WiredGameTest {
protected:
    // The team has to be there before a story loads, since the player's own passages take their
    // picture and quality from its leader. The "refresh" listener is set before the loads so that
    // the signal cannot be missed.
    StoryTest() : WiredGameTest("qz_story_") {
        enterGameWithTables();
        bool heard = false;
        qz::GuardModels::store()->one("refresh", [&] { heard = true; });
        qz::EmbattleModels::load();
        qz::GuardModels::load();
        until([&] { return heard && qz::app().loading_count == 0; });
        auto made = qz::FightView::createScene();
        battle = made.second;
        qz::display::replaceScene(made.first);
        frame();
        // The role's id as it is spelled in the stored text, for building records in the tests.
        me = std::to_string(qz::RoleModels::curRoleId().get<long long>());
        console.clear();
    }
    ~StoryTest() override { qz::StoreRegistry::destroyAll(); }

    static void store(const std::string& text) {
        platform::UserDefault::shared().setStringForKey(Story::kReaderKey, text);
    }
    // What a new reader of the store's file finds: only what was flushed.
    StoryMarks::Records onDisk() const {
        return StoryMarks::parse(platform::UserDefault(folder).getStringForKey(Story::kReaderKey));
    }
    static bool listens(const char* hook) { return qz::app().hasListener(hook); }
    // Raises the hook as the driver does before a wave, with teams 3002 and 3003. True means that
    // a story has taken over and the wave must wait; false leaves the start to the caller. The
    // optional extra value is the wave's number, counted from 1.
    bool startFight(std::vector<Json> extra = {}) {
        std::shared_ptr<qz::fight::FightController> none;
        if (extra.empty()) return qz::app().emit("startFight", none, battle, Json::array({3002, 3003}));
        return qz::app().emit("startFight", none, battle, Json::array({3002, 3003}), extra[0]);
    }
    static std::shared_ptr<qz::StoryView> shown() { return testsupport::NodeSearch::inRunningScene<qz::StoryView>(); }
    // Taps the story's band until it is gone (each tap once the bubbles have settled).
    void readThrough() {
        // Ten taps at most, so a story that never closes fails the test's next check instead of
        // hanging it.
        for (int i = 0; i < 10 && shown(); ++i) {
            clock.advance(0.8, 0.05);
            finger.tap({480, 320});
        }
        frame();
    }

    std::shared_ptr<qz::FightView> battle;
    std::string me;
    platform::TouchInjector finger;
};

TEST_F(StoryTest, OnlyTheKindsWithSomethingUnreadAreListenedTo) {
    struct Case {
        std::string stored;
        bool enter, start, end;
    };
    // "enterDungeon" goes with kind 1, "startFight" with 2 and "pve_end" with 3. In the third case
    // the role has read kinds 1 and 2, which leaves only the end. Marks of role 7001 never count
    // for this role, and the unreadable record "x-1:1" does not spoil the one after it.
    const std::vector<Case> cases = {
        {"", true, true, true},
        {"7001-1:101;2:5001,5002|" + me + "-#", false, false, false},
        {me + "-1:1002;2:3003|7001-#", false, false, true},
        {"x-1:1|" + me + "-3:3003", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store(c.stored);
        Story::load();
        EXPECT_EQ(listens("enterDungeon"), c.enter);
        EXPECT_EQ(listens("startFight"), c.start);
        EXPECT_EQ(listens("pve_end"), c.end);
        Story::unload();
        EXPECT_FALSE(listens("enterDungeon") || listens("startFight") || listens("pve_end"));
    }
}

TEST_F(StoryTest, AWaveDialoguePausesTheFightUntilItsLastPassageThenTheRoleHasReadAll) {
    // Kinds 1 and 3 are read, so the dialogue of team 3003 is the only one left. Reading it must
    // turn this role's record into "#".
    store("7001-1:7|" + me + "-1:1002;3:3003|7002-#");
    Story::load();
    EXPECT_FALSE(listens("enterDungeon"));
    // Without a wave number the calls are counted: the first stands for team 3002, which has no
    // dialogue, the second for team 3003.
    EXPECT_FALSE(startFight());  // wave 1: the driver starts it itself
    EXPECT_FALSE(shown());

    EXPECT_TRUE(startFight());  // wave 2's team has its dialogue
    const auto story = shown();
    ASSERT_TRUE(story);
    EXPECT_EQ(story->getLocalZOrder(), qz::ZOrderConfig::StoryView);
    EXPECT_TRUE(battle->_pause);
    readThrough();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(battle->_pause);

    // The last unread passage: this role has read everything, the others are kept as they were.
    const StoryMarks::Records expected = {
        {7001, {false, {{1, {7}}}}}, {7002, {true, {}}}, {std::stoll(me), {true, {}}}};
    EXPECT_EQ(onDisk(), expected);
    EXPECT_FALSE(listens("startFight"));
    Story::load();
    EXPECT_FALSE(listens("startFight") || listens("pve_end") || listens("enterDungeon"));
}

TEST_F(StoryTest, TheWaveNumberTheFightGivesNamesTheWaveOfARepeatedFight) {
    store(me + "-1:1002;3:3003");
    Story::load();
    // With a number given, the number decides. Counting calls would take the second one for wave 2
    // and show team 3003's story too early.
    EXPECT_FALSE(startFight({1}));
    // Lost in wave 1, fought again from its dialog: no new "enterDungeon", waves start again at 1.
    EXPECT_FALSE(startFight({1}));
    EXPECT_FALSE(shown());
    EXPECT_TRUE(startFight({2}));
    EXPECT_TRUE(shown());
}

TEST_F(StoryTest, EnteringAndEndingTheLevelShowTheirDialoguesOnce) {
    store("");
    Story::load();
    qz::app().emit("enterDungeon", battle, 1002);
    ASSERT_TRUE(shown());
    EXPECT_TRUE(battle->_pause);
    readThrough();
    EXPECT_FALSE(battle->_pause);  // resumed as the band left the stage

    int continued = 0;
    const std::function<void()> next = [&] { ++continued; };
    // The result says that the story holds the continuation; `next` runs once, after the last
    // passage, and not before.
    EXPECT_TRUE(qz::app().emit("pve_end", 3003, next));
    EXPECT_EQ(continued, 0);
    readThrough();
    EXPECT_EQ(continued, 1);
    // Dialogue 99 of the end has no row: logged, its bubble shows the defaults.
    EXPECT_TRUE(console.contains("dialogue 99 of dialogue_event 3 (dialogue_id 6:99) not found"));

    // Kind 2 is still unread, so the record lists its marks instead of becoming "#".
    const StoryMarks::Records expected = {{std::stoll(me), {false, {{1, {1002}}, {3, {3003}}}}}};
    EXPECT_EQ(onDisk(), expected);
    Story::load();
    EXPECT_FALSE(listens("enterDungeon") || listens("pve_end"));
    EXPECT_TRUE(listens("startFight"));

    // This role's record was the only one, so nothing is left on disk, and the next load offers
    // the stories again.
    Story::discardMark();
    EXPECT_TRUE(onDisk().empty());
    Story::load();
    EXPECT_TRUE(listens("enterDungeon") && listens("pve_end"));
}

TEST_F(StoryTest, ThreePassagesKeepAtMostTwoBubblesAndTapsWhileTheyMoveAreIgnored) {
    store("");
    Story::load();
    const auto& passages = Story::shared().passages.at(2).at(3003);
    ASSERT_EQ(passages.size(), 3u);
    const auto leader = qz::GuardModels::getLeader();
    ASSERT_TRUE(leader);
    // The second passage is the player's: its name comes from the role, but its icon and quality
    // from the team's leader.
    EXPECT_EQ(passages[1].value("isPlayer", false), true);
    EXPECT_EQ(passages[1]["name"], qz::RoleModels::curRole()->field("name"));
    EXPECT_EQ(passages[1]["icon"], leader->field("icon_head"));
    EXPECT_EQ(passages[1]["quality"], leader->field("quality"));
    EXPECT_EQ(passages[0]["quality"], 2);  // another speaker: its head_box

    std::vector<std::string> heard;
    // The listeners are bound inside the callback because "dialogStart" has already fired when
    // show() returns.
    const auto view = qz::StoryView::show({{"passages", passages}}, [&](qz::StoryView& v) {
        v.bind("dialogStart", [&] { heard.push_back("start"); });
        v.bind("dialogFinish", [&] { heard.push_back("finish"); });
    });
    ASSERT_TRUE(view);
    EXPECT_EQ(heard, (std::vector<std::string>{"start"}));
    const auto bubbles = [&] {
        std::vector<std::shared_ptr<qz::DialogBox>> found;
        testsupport::WiredGameTest::collect(*view, found);
        return found;
    };
    EXPECT_EQ(bubbles().size(), 1u);
    finger.tap({480, 320});  // the first bubble still rises
    clock.advance(0.3, 0.05);
    finger.tap({480, 320});
    // The index already stands at 2 with the first bubble on screen; staying there shows that both
    // early taps were ignored.
    EXPECT_EQ(view->passageIdx, 2u);

    clock.advance(0.4, 0.05);
    finger.tap({480, 320});
    ASSERT_EQ(bubbles().size(), 2u);
    EXPECT_EQ(bubbles()[1]->style, "style_1");  // the player's line, on the left
    EXPECT_EQ(bubbles()[1]->getPosition().x, 30);
    clock.advance(0.8, 0.05);
    finger.tap({480, 320});  // the third comes in while the first fades out
    clock.advance(0.8, 0.05);
    // The first bubble is gone once it has faded, so three passages still leave two bubbles.
    EXPECT_EQ(bubbles().size(), 2u);
    finger.tap({480, 320});
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish"}));
    qz::NodeExt::remove(view);
}

}  // namespace
