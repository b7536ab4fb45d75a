/*
 * Both halves of this test play a whole fight against the fake server and spoil the reply to its
 * `INSTANCE.fightNpc` request. The first reply is a refusal, after which the player leaves through
 * the pause dialog; the second never comes, and the request has to go out again. Progress is
 * followed by counting the requests the server has received, and the weak pointer to the driver
 * shows when its last owner has let go.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/scene/Director.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "views/fight/FightPveRoadTest.h"

namespace {

using qz::Json;
using qz::fight::test::FightPveRoadTest;

// The refusal or silence must be set up before `fight`, because it applies to the next request of
// that name. Both halves share one login and one level, and each must end in the city scene again.
TEST_F(FightPveRoadTest, ARefusedOutcomeShowsNoDialogAndAnUnansweredOneComesAfterTheReconnection) {
    logIn();
    const auto city = platform::Director::shared().getRunningScenePtr();
    const auto level = qz::LevelModels::find(1001);
    ASSERT_TRUE(level);

    // Refused: its code is shown, no dialog; the pause dialog's quit leaves and nothing more goes out.
    servlets.collection.refuseNext("INSTANCE.fightNpc", 3);
    int before = fightNpcs(game);
    // The returned pointer goes straight into a weak one, so the test does not keep the driver
    // alive and `expired` can become true.
    std::weak_ptr<qz::FightPve> driver = fight(level, Json::array({3003}), 1);
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [&] { return fightNpcs(game) == before + 1; }, 60 * 240));
    clock.advance(2);
    EXPECT_FALSE(testsupport::NodeSearch::inRunningScene<qz::FightWin>());
    const auto view = testsupport::NodeSearch::inRunningScene<qz::FightView>();
    ASSERT_TRUE(view);
    tap(*view, "pause_btn");
    const auto pause = testsupport::NodeSearch::inRunningScene<qz::FightPauseView>();
    ASSERT_TRUE(pause);
    tap(*pause, "quit_btn");
    clock.advance(0.5);
    EXPECT_EQ(platform::Director::shared().getRunningScenePtr(), city);
    EXPECT_TRUE(driver.expired());
    // Still one request after the refusal: neither the refused outcome nor the quit sends another.
    EXPECT_EQ(fightNpcs(game), before + 1);

    // Unanswered: the spinner holds until the session's time-out reconnects and sends it again.
    servlets.collection.silenceNext("INSTANCE.fightNpc");
    // Counted anew, since the refused request is already in the total.
    before = fightNpcs(game);
    driver = fight(level, Json::array({3003}), 1);
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [&] { return fightNpcs(game) == before + 1; }, 60 * 240));
    EXPECT_FALSE(testsupport::NodeSearch::inRunningScene<qz::FightWin>());
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [] { return testsupport::NodeSearch::inRunningScene<qz::FightWin>() != nullptr; }, 60 * 40));
    // Two requests for one fight: the unanswered one and its repeat, which brings the dialog.
    EXPECT_EQ(fightNpcs(game), before + 2);
    clock.advance(1);
    tap(*testsupport::NodeSearch::inRunningScene<qz::FightWin>(), "confirm_btn");
    EXPECT_TRUE(testsupport::pumpUntil(
        clock, [&] { return driver.expired(); }, 120));
    EXPECT_EQ(platform::Director::shared().getRunningScenePtr(), city);
}

}  // namespace
