/*
 * Checks timeouts and intervals by stepping a simulated clock frame by frame and recording the
 * moment of each callback. Timers fire only on frames, so the expected times are the first frame
 * at or after the due time, not the due time itself. The scheduler is shared, and its size shows
 * whether a finished or cleared timer has left an entry behind.
 */
#include "lib/Timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Error.h"
#include "platform/Scheduler.h"
#include "support/ClientTest.h"

namespace {

struct TimerTest : testsupport::ClientTest {
    // Wall-clock seconds since the test began.
    double now() const { return (clock.nowMs() - start) / 1000.0; }
    // Initialized after the ClientTest base, so the clock already exists here.
    double start = clock.nowMs();
};

TEST_F(TimerTest, IntervalRestartsAtTheFiringFrameAndIgnoresTheTimeScale) {
    for (double scale : {1.0, 3.0, 0.25}) {
        platform::Scheduler::shared().setTimeScale(scale);
        start = clock.nowMs();
        std::vector<double> fired;
        const qz::TimerHandle key = qz::timer::setInterval([&] { fired.push_back(now()); }, 1.0);
        // Frames fall every 0.4 s, so a 1 s interval first fires at 1.2. The next period counts
        // from there: due at 2.2, fired at 2.4, then due at 3.4, fired at 3.6. Counting from the
        // ideal times instead would give a fourth call at 4.0.
        clock.advance(4.0, 0.4);
        ASSERT_EQ(fired.size(), 3u) << "scale " << scale;
        EXPECT_NEAR(fired[0], 1.2, 1e-9);
        EXPECT_NEAR(fired[1], 2.4, 1e-9);
        EXPECT_NEAR(fired[2], 3.6, 1e-9);
        qz::timer::clearInterval(key);
        clock.advance(2.0, 0.4);
        EXPECT_EQ(fired.size(), 3u);
    }
    EXPECT_EQ(platform::Scheduler::shared().size(), 0u);
}

TEST_F(TimerTest, TimeoutRunsOnceAndRemovesItselfFirst) {
    std::vector<double> fired;
    // A value the scheduler would not report here, so the final zero must have been written by the
    // callback.
    std::size_t sizeDuringCall = 99;
    qz::timer::setTimeout(
        [&] {
            fired.push_back(now());
            sizeDuringCall = platform::Scheduler::shared().size();
        },
        0.5);
    clock.advance(0.45, 0.05);
    EXPECT_TRUE(fired.empty());
    clock.advance(2.0, 0.05);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], 0.5, 1e-9);
    EXPECT_EQ(sizeDuringCall, 0u);
}

TEST_F(TimerTest, AFrameLoopPauseFiresAnIntervalOnceThenAFullPeriod) {
    std::vector<double> fired;
    qz::timer::setInterval([&] { fired.push_back(now()); }, 1.0);
    // The clock jumps without running a frame. The first frame after it, at 5.1, fires once for
    // the five missed periods, and the next call is due a full second later.
    clock.setNowMs(clock.nowMs() + 5000);  // the app was in the background
    clock.advance(1.5, 0.1);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[0], 5.1, 1e-9);
    EXPECT_NEAR(fired[1], 6.1, 1e-9);
}

TEST_F(TimerTest, HandlesAndClearing) {
    // An empty callback is accepted and replaced by one that logs a message.
    const qz::TimerHandle a = qz::timer::setTimeout({}, 0.1);
    const qz::TimerHandle b = qz::timer::setInterval({}, 0.1);
    ASSERT_TRUE(a);
    EXPECT_FALSE(qz::TimerHandle());
    EXPECT_EQ(b.id(), a.id() + 1);  // one counter for both kinds
    EXPECT_EQ(b.key(), "timer_key" + std::to_string(b.id()));
    EXPECT_NE(a, b);

    qz::timer::clearTimeout(b);  // either clear stops either kind
    clock.advance(0.2, 0.1);     // a fires: the default callback logs
    EXPECT_TRUE(console.contains("It's empty function."));
    EXPECT_EQ(platform::Scheduler::shared().size(), 0u);

    // Handles of timers that already fired or were never issued are ignored.
    qz::timer::clearInterval(a);
    qz::timer::clearInterval(qz::TimerHandle());
    qz::timer::clearInterval(qz::TimerHandle(b.id() + 1000));

    int calls = 0;
    qz::TimerHandle self;
    // The lambda holds self by reference because the handle is assigned only after setInterval
    // returns; the first call comes on a later frame, when it is set.
    self = qz::timer::setInterval(
        [&] {
            ++calls;
            qz::timer::clearInterval(self);  // an interval may stop itself
        },
        0.1);
    clock.advance(1.0, 0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(TimerTest, AThrowingCallbackReachesTheErrorHandlerAndTheIntervalGoesOn) {
    int calls = 0;
    qz::timer::setInterval(
        [&] {
            ++calls;
            throw qz::Error("boom");
        },
        0.5);
    // Two frames give two calls and two reported errors: the exception neither stops the frame
    // loop nor removes the interval.
    clock.advance(1.0, 0.5);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "boom");
}

}  // namespace
