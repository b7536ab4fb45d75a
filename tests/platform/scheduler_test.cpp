/*
 * Checks when scheduled callbacks run, in what order, and how they may change the schedule from
 * inside a call. The scheduler is one shared object, so the fixture resets it before and after
 * each test. Time moves only through clock.advance(total, step), which runs the due callbacks
 * before it returns.
 */
#include "platform/Scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/Console.h"
#include "platform/ErrorGuard.h"
#include "platform/VirtualClock.h"

namespace {

struct SchedulerTest : ::testing::Test {
    void SetUp() override { platform::Scheduler::shared().reset(); }
    void TearDown() override { platform::Scheduler::shared().reset(); }
    platform::Scheduler& scheduler = platform::Scheduler::shared();
    platform::VirtualClock clock;
};

TEST_F(SchedulerTest, TimersRunOnScaledTimeAndWallClockDoesNot) {
    std::vector<double> fired;
    scheduler.schedule([&](double) { fired.push_back(scheduler.elapsed()); }, 1.0);
    scheduler.setTimeScale(2.0);
    const double wallBefore = clock.nowMs();
    // Four steps of 0.25 s at double speed count as 0.5 s each, so the 1 s timer fires on the
    // second and fourth step.
    clock.advance(1.0, 0.25);
    EXPECT_EQ(fired, (std::vector<double>{1.0, 2.0}));
    EXPECT_DOUBLE_EQ(clock.nowMs() - wallBefore, 1000.0);
}

TEST_F(SchedulerTest, OnceRemovesItselfBeforeTheCall) {
    // Starts as true, so finding it false later also proves that the callback ran.
    bool seenScheduled = true;
    platform::ScheduleId id = 0;
    id = scheduler.scheduleOnce([&](double) { seenScheduled = scheduler.isScheduled(id); }, 0.5);
    clock.advance(0.4, 0.1);
    EXPECT_TRUE(scheduler.isScheduled(id));
    clock.advance(0.2, 0.1);
    EXPECT_FALSE(seenScheduled);
    EXPECT_EQ(scheduler.size(), 0u);
}

TEST_F(SchedulerTest, PausedOwnersWaitAndUpdatesRunByPriority) {
    int owner = 0;
    int ticks = 0;
    std::vector<int> order;
    scheduler.schedule([&](double) { ++ticks; }, 0, &owner);
    // Added first but with the higher number, so it runs after the update with priority -1.
    scheduler.scheduleUpdate(
        &order, [&](double) { order.push_back(2); }, 5);
    int other = 0;
    scheduler.scheduleUpdate(
        &other, [&](double) { order.push_back(1); }, -1);
    scheduler.pauseOwner(&owner);
    clock.advance(0.1, 0.1);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    scheduler.resumeOwner(&owner);
    clock.advance(0.1, 0.1);
    EXPECT_EQ(ticks, 1);
    scheduler.unscheduleOwner(&owner);
    clock.advance(0.1, 0.1);
    EXPECT_EQ(ticks, 1);
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleOthersAndEscapedErrorsAreReported) {
    std::vector<std::string> reported;
    auto previous = platform::setErrorHandler([&](const platform::EscapedError& e) { reported.push_back(e.message); });
    platform::ScheduleId second = 0;
    int secondRuns = 0;
    scheduler.schedule([&](double) {
        scheduler.unschedule(second);
        throw std::runtime_error("boom");
    });
    second = scheduler.schedule([&](double) { ++secondRuns; });
    clock.advance(0.05, 1.0 / 60);
    EXPECT_EQ(secondRuns, 0);
    // 0.05 s in steps of 1/60 is three frames with one throw each: a callback that throws stays
    // scheduled.
    EXPECT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported.front(), "boom");
    // The handler captures locals of this test, so the previous one must be back before they go.
    platform::setErrorHandler(std::move(previous));
}

}  // namespace
