/*
 * Checks the chat store: sending world messages, turning server pushes into message and bulletin
 * events, and restoring the free message count each day. The fixture writes the listed events into
 * one list as text lines, so a test can compare names, arguments and order together. Time moves
 * only when a test sets the clock and emits the application's tick. Bulletin text filling is
 * tested on its own, without a store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/StoreRegistry.h"
#include "models/ChatModels.h"
#include "support/ModelsTest.h"
#include "support/PinnedZone.h"

namespace {

using qz::ChatModels;
using qz::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ChatTest : public testsupport::ModelsTest {
protected:
    ChatTest() {
        ChatModels::setup();
        // Every event with its first argument as text.
        for (const char* name : {"receivedWorldMsg", "receivedWhisperMsg", "receivedBulletin", "sentWorldMsg",
                                 "sendingToWorldIsPaid", "sendingToWorldIsFree", "refresh"}) {
            // The name is captured by value; it points to a string literal, so it stays valid for
            // as long as the listener lives. Arguments are dumped as JSON, which is why text shows
            // up in quotes in the expected lines while numbers do not.
            ChatModels::store()->bind(name, [this, name](qz::BaseClass&, const qz::Args& args) {
                std::string line = name;
                if (!args.empty()) line += " " + qz::arg<Json>(args, 0).dump();
                if (args.size() > 1) line += " " + qz::arg<Json>(args, 1).dump();
                raised.push_back(line);
            });
        }
    }
    ~ChatTest() override { ChatModels::reset(); }

    // Answers each message before sending the next, so the count drops one reply at a time.
    void sendWorld(int count) {
        for (int i = 0; i < count; ++i) {
            ChatModels::sendWorldMessage("hi");
            answer("CHAT.sendMessage", {{"message", 1}});
        }
    }
    // Sets the clock first, because the tick's handlers read the time when the event reaches them.
    void tickAt(double seconds) {
        clock.setNowMs(seconds * 1000);
        qz::app().emit("timingBeltRoll", 180);
    }
};

TEST(ChatBulletin, FillsPlaceholdersInOnePass) {
    struct Case {
        const char* content;
        Json params;
        const char* filled;
    };
    // Inserted text is not scanned again, so a parameter that reads {1} stays as it is. An index
    // may have several digits: {10} takes the eleventh parameter, not the second followed by a 0.
    // Braces that hold a space or nothing are plain text.
    const Case cases[] = {
        {"{0}登上第{1}名，{0}威震四方", {"甲", 3}, "甲登上第3名，甲威震四方"},
        {"{0} and {2}", {"a"}, "a and {2}"},      // no parameter: left as it is
        {"{0}|{1}", {"{1}", "x"}, "{1}|x"},       // a placeholder inside a parameter stays
        {"{0}", {"100% $1 \\1"}, "100% $1 \\1"},  // no format or replacement syntax
        {"{ 0}{}{0", {"a"}, "{ 0}{}{0"},
        {"{10}", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "ten"}, "ten"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatModels::fillBulletin(c.content, c.params), c.filled) << c.content;
}

TEST_F(ChatTest, WorldMessagesCountDownTheFreeTimes) {
    ChatModels::load();
    EXPECT_EQ(ChatModels::times(), 3);  // the role's chatNum
    sendWorld(4);
    // The count runs 3, 2, 1, 0 and stays at 0 for the fourth message. The paid notice is raised
    // once, when the count reaches zero, and comes before that message's own event.
    EXPECT_THAT(raised, ElementsAre("refresh", "sentWorldMsg 2", "sentWorldMsg 1", "sendingToWorldIsPaid",
                                    "sentWorldMsg 0", "sentWorldMsg 0"));
    EXPECT_EQ(session.sent.size(), 0u);

    // A refused message counts nothing down.
    ChatModels::sendWorldMessage("again");
    answer("CHAT.sendMessage", {{"message", 5}}, 5);
    EXPECT_EQ(raised.size(), 6u);
}

TEST_F(ChatTest, PushesBecomeMessagesAndBulletins) {
    ChatModels::load();
    ChatModels::load();  // a repeated load keeps one listener each
    EXPECT_EQ(session.listeners("CHAT.callFromServer100"), 1u);
    EXPECT_EQ(session.listeners("CHAT.callFromServer101"), 1u);
    EXPECT_EQ(session.listeners("ROLE.callFromServer102"), 1u);
    raised.clear();

    // Type 1 becomes a world message and type 5 a whisper, while type 7 raises nothing. Several
    // keys are renamed on the way: messager to text, user.vipLv to vipLv, and avatar to a head
    // icon path.
    session.push("CHAT.callFromServer100", {{"type", 1},
                                            {"messager", "你好"},
                                            {"name", "甲"},
                                            {"id", 1001},
                                            {"level", 12},
                                            {"user.vipLv", 2},
                                            {"sex", 1},
                                            {"avatar", 1}});
    session.push("CHAT.callFromServer100", {{"type", 5}, {"messager", "x"}, {"id", 2}, {"avatar", 0}});
    session.push("CHAT.callFromServer100", {{"type", 7}, {"messager", "lost"}});
    session.push("CHAT.callFromServer101", {{"id", 7101}, {"params", {"乙", 1}}});
    session.push("CHAT.callFromServer101", {{"id", 999}, {"params", Json::array()}});
    // Only hours 3 and 5 have a notice; 4 must raise nothing. With two messages and one table
    // bulletin, that makes the five events expected below.
    for (int hours : {3, 4, 5}) session.push("ROLE.callFromServer102", {{"hours", hours}});

    // Stops the test here on a wrong count, since the checks below index into the list.
    ASSERT_EQ(raised.size(), 5u);
    // Cuts off the event name up to the first space; what remains is the single argument as JSON.
    const Json world = Json::parse(raised[0].substr(raised[0].find(' ') + 1));
    EXPECT_EQ(world, Json({{"text", "你好"},
                           {"name", "甲"},
                           {"id", 1001},
                           {"level", 12},
                           {"vipLv", 2},
                           {"sex", 1},
                           {"isMe", true},
                           {"icon_head", "head/head_nvzj"}}));
    EXPECT_THAT(raised[1], HasSubstr("receivedWhisperMsg"));
    EXPECT_THAT(raised[1], HasSubstr("\"isMe\":false"));
    EXPECT_THAT(raised[1], HasSubstr("head/head_nzj"));
    EXPECT_EQ(raised[2], "receivedBulletin \"恭喜乙在竞技场登上第1名！乙威震四方。\" 2");
    EXPECT_EQ(raised[3], "receivedBulletin \"您已连续游戏3小时，请注意休息。\" 1");
    EXPECT_EQ(raised[4], "receivedBulletin \"您已连续游戏5小时，请下线休息。\" 1");
    EXPECT_TRUE(console.contains("row not found in \"notice\":999"));
}

TEST_F(ChatTest, MidnightRestoresOncePerDayAlsoAfterAMissedWindow) {
    // Midnight is a local time, so the zone is pinned before the first clock reading. In this
    // notation the sign is reversed: CST-8 lies eight hours ahead of UTC.
    testsupport::PinnedZone zone("CST-8");
    const double evening = 1798380000;  // 2026-12-27 22:00 +08
    const double midnight = evening + 2 * 3600;
    // Set before the load, so that the store starts out on the evening's date.
    clock.setNowMs(evening * 1000);
    ChatModels::load();
    sendWorld(1);
    raised.clear();

    // At 23:59 the day has not changed, so the count stays at 3 - 1 = 2.
    tickAt(midnight - 60);
    EXPECT_EQ(ChatModels::times(), 2);
    tickAt(midnight + 90);  // 00:01:30
    EXPECT_EQ(ChatModels::times(), 5);
    // A second tick at 00:04:30 on the same day must not restore again; the single event below
    // proves it.
    tickAt(midnight + 270);
    EXPECT_THAT(raised, ElementsAre("sendingToWorldIsFree"));

    // Takes the count from 5 to 4, so that the next restore shows in the number as well as in the
    // event.
    sendWorld(1);
    raised.clear();
    // This is 08:00 on the following day, with no tick in between. The restore must therefore
    // depend on the date having changed and not on a tick close to midnight. The tick 180 seconds
    // later adds nothing.
    tickAt(midnight + 86400 + 8 * 3600);  // the next morning, the window at midnight missed
    tickAt(midnight + 86400 + 8 * 3600 + 180);
    EXPECT_THAT(raised, ElementsAre("sendingToWorldIsFree"));
    EXPECT_EQ(ChatModels::times(), 5);
}

TEST_F(ChatTest, SoftRestartForgetsTimesAndListeners) {
    ChatModels::load();
    qz::StoreRegistry::destroyAll();
    // Zero, not the role's 3, because that number is only taken over by a load.
    EXPECT_EQ(ChatModels::times(), 0);
    EXPECT_EQ(session.listeners("CHAT.callFromServer100"), 0u);
}

}  // namespace
