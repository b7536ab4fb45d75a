/*
 * Runs queues, parallel groups, thunkify and scheduler waits against a log, a counter or captured
 * values. In a queue, what one step gives to next becomes the argument list of the following step,
 * and a step that returns without calling next stalls the queue. Thunks are finished by hand
 * through Pending, so a test picks the order in which reports arrive. Time moves only where a test
 * advances the clock, which makes the number of frames before a wait fires exact.
 */
#include "lib/Queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ClientTest.h"

namespace {

using qz::Args;
using qz::AsyncError;
using qz::Results;
using qz::Thunk;
using qz::ThunkCallback;

struct QueueTest : testsupport::ClientTest {};

// A thunk whose report the test makes later, by hand.
struct Pending {
    // Set only once the thunk has been called, so a test must start the queue or call the parallel
    // group before reporting through it.
    ThunkCallback done;
    Thunk thunk() {
        // Captures this, so the Pending has to stay in place for as long as its thunk may be
        // called. The callback is kept after a report, which lets a test report twice.
        return [this](ThunkCallback callback) { done = std::move(callback); };
    }
};

TEST(Queue, AsyncErrorMeansNothingOrFalseIsSuccess) {
    EXPECT_FALSE(AsyncError());
    EXPECT_FALSE(AsyncError(false));
    EXPECT_FALSE(AsyncError(nullptr));
    EXPECT_TRUE(AsyncError(true));
    EXPECT_TRUE(AsyncError(0));  // a code, even 0, is an error
    EXPECT_TRUE(AsyncError("timeout"));
    EXPECT_EQ(AsyncError(123).value(), 123);
}

TEST_F(QueueTest, StepsRunInOrderAndPassValuesOn) {
    std::vector<std::string> log;
    std::shared_ptr<qz::Queue> later;  // a step that goes on later holds the queue
    auto queue = qz::Queue::create();
    queue
        ->add([&](qz::Queue& q, const Args& values) {
            log.push_back("first:" + std::to_string(values.size()));
            // The two values become the next step's list, read there by position: "a" and 2 give
            // the log entry "second:a2".
            q.next({std::string("a"), 2});
        })
        .add([&](qz::Queue& q, const Args& values) {
            log.push_back("second:" + qz::arg<std::string>(values, 0) + std::to_string(qz::arg<int>(values, 1)));
            // No next here, so the queue stops at this step. The shared pointer taken from inside
            // keeps it alive after the test drops its own.
            later = q.shared_from_this();
        })
        .add([&](qz::Queue& q, const Args& values) {
            log.push_back("third:" + std::to_string(values.size()));
            q.next();
        });
    // Watches the lifetime without extending it; a second shared pointer would hide a queue that
    // is never freed.
    std::weak_ptr<qz::Queue> watch = queue;
    queue->start();
    queue.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"first:0", "second:a2"}));  // stalls until next
    ASSERT_FALSE(watch.expired());
    // The stalled step no longer counts as pending; only the third is left.
    EXPECT_EQ(later->pending(), 1u);
    later->next({1, 2, 3});
    EXPECT_EQ(log.back(), "third:3");
    EXPECT_TRUE(later->finished());
    later->next();  // does nothing on a finished queue
    EXPECT_THROW(later->add([](qz::Queue&, const Args&) {}), qz::Error);
    // This was the last owner, so the queue must go now; a queue still held by one of its own
    // steps would fail the next check.
    later.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(QueueTest, WaitStepsWaitOnTheSchedulerAndPassTheirValues) {
    auto queue = qz::Queue::create();
    std::vector<double> at;
    Args seen;
    // The 7 has to come out on the far side of the wait, which hands on the values it was given.
    queue->add([](qz::Queue& q, const Args&) { q.next({7}); })
        .wait(1.0)
        .add([&](qz::Queue& q, const Args& values) {
            at.push_back(platform::Scheduler::shared().elapsed());
            seen = values;
            q.next();
        })
        .wait(0)  // made 0.01 s
        .add([&](qz::Queue& q, const Args&) {
            at.push_back(platform::Scheduler::shared().elapsed());
            q.next();
        });
    queue->start();
    queue.reset();                                    // the waiting step holds it
    platform::Scheduler::shared().setTimeScale(2.0);  // scheduler time, unlike the timers
    // Seven frames of 0.0625 s at double speed make 0.875 s of scheduler time, short of the 1.0 s
    // wait. The next frame brings it to 1.0 exactly, as these fractions are exact in binary.
    clock.advance(0.4375, 0.0625);
    EXPECT_TRUE(at.empty());
    clock.advance(0.0625, 0.0625);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_DOUBLE_EQ(at[0], 1.0);
    clock.advance(0.1, 0.001953);  // frames of 0.003906 s of scheduler time
    ASSERT_EQ(at.size(), 2u);
    // Two frames give 0.007812 s, still under 0.01, so the third one fires. A wait of plain 0
    // would show a gap of one frame.
    EXPECT_NEAR(at[1] - at[0], 3 * 0.003906, 1e-9);  // 0.01 s, not the next frame
    EXPECT_EQ(qz::arg<int>(seen, 0), 7);
    EXPECT_EQ(platform::Scheduler::shared().size(), 0u);
}

TEST_F(QueueTest, FailingStepLeavesTheQueueWhereItWas) {
    auto queue = qz::Queue::create();
    int reached = 0;
    // The error leaves through start. The step that threw has already been taken off, so one step
    // is pending and a later next goes on to the second instead of repeating the first.
    queue->add([](qz::Queue&, const Args&) { throw qz::Error("step failed"); }).add([&](qz::Queue& q, const Args&) {
        ++reached;
        q.next();
    });
    EXPECT_THROW(queue->start(), qz::Error);
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(queue->pending(), 1u);
    queue->next();
    EXPECT_EQ(reached, 1);
}

TEST_F(QueueTest, ParallelReportsOnceWithTheFirstError) {
    Pending first, second;
    int calls = 0;
    AsyncError error;
    qz::parallel({first.thunk(), second.thunk()})([&](const AsyncError& e, const Args& values) {
        ++calls;
        error = e;
        // An error report carries no values, so the 1 that the second thunk delivers earlier is
        // dropped.
        EXPECT_TRUE(values.empty());
    });
    second.done(AsyncError(), {1});
    EXPECT_EQ(calls, 0);
    first.done(AsyncError(404), {});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error.value(), 404);
    second.done(AsyncError(500), {});  // ignored after the report
    EXPECT_EQ(calls, 1);
}

TEST_F(QueueTest, ParallelResultsFollowThunkOrder) {
    Pending first, second, third;
    int calls = 0;
    Results results;
    qz::parallel({first.thunk(), second.thunk(), third.thunk()})([&](const AsyncError& e, const Args& values) {
        ++calls;
        EXPECT_FALSE(e);
        results = qz::arg<Results>(values, 0);
    });
    // Reports come in as third, second, first, while each result must land at its thunk's own
    // index. False and nullptr count as success, just like an empty AsyncError.
    third.done(false, {std::string("c")});
    second.done(AsyncError(), {});
    // Counting reports instead of thunks would reach three here and finish before the first thunk
    // had delivered anything.
    second.done(AsyncError(), {});  // a second report of one thunk does not finish the whole
    EXPECT_EQ(calls, 0);
    first.done(nullptr, {std::string("a"), 1});
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(qz::arg<std::string>(results[0], 0), "a");
    EXPECT_EQ(qz::arg<int>(results[0], 1), 1);
    EXPECT_TRUE(results[1].empty());
    EXPECT_EQ(qz::arg<std::string>(results[2], 0), "c");

    calls = 0;
    // With no thunk there is nobody to trigger the report, so the call itself must make it, with
    // an empty Results as its value.
    qz::parallel({})([&](const AsyncError& e, const Args& values) {
        ++calls;
        EXPECT_FALSE(e);
        EXPECT_TRUE(qz::arg<Results>(values, 0).empty());
    });
    EXPECT_EQ(calls, 1);  // at once
    // An empty thunk is refused when the group is built, before a callback is supplied.
    EXPECT_THROW(qz::parallel({Thunk()}), qz::Error);
}

TEST_F(QueueTest, AddAllPassesTheErrorAndResultsToTheNextStep) {
    Pending a, b;
    auto queue = qz::Queue::create();
    Args seen;
    // The step after addAll gets exactly two values: the error at index 0 and the results at index
    // 1.
    queue->addAll({a.thunk(), b.thunk()}).add([&](qz::Queue& q, const Args& values) {
        seen = values;
        q.next();
    });
    queue->start();
    // b reports before a, yet results[0] must hold a's 1.
    b.done(AsyncError(), {2});
    a.done(AsyncError(), {1});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(qz::arg<AsyncError>(seen, 0));
    const auto& results = qz::arg<Results>(seen, 1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(qz::arg<int>(results[0], 0), 1);
    EXPECT_TRUE(queue->finished());

    Pending failing;
    auto second = qz::Queue::create();
    second->addAll({failing.thunk()}).add([&](qz::Queue&, const Args& values) { seen = values; });
    second->start();
    failing.done(true, {});
    EXPECT_TRUE(qz::arg<AsyncError>(seen, 0));
    // Results are present even on failure, only empty, so a step can read index 1 without checking
    // the error first.
    EXPECT_TRUE(qz::arg<Results>(seen, 1).empty());
}

TEST_F(QueueTest, Thunkify) {
    try {
        qz::thunkify(nullptr);
        FAIL() << "no error";
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(), "function required");
    }

    Args got;
    ThunkCallback kept;
    auto maker = qz::thunkify([&](const Args& args, ThunkCallback done) {
        got = args;
        // Keeping a copy lets the test report after the wrapped function has returned, and more
        // than once.
        kept = done;
    });
    Thunk thunk = maker({std::string("x"), 3});
    EXPECT_TRUE(got.empty());  // nothing runs until the thunk is called
    int reports = 0;
    thunk([&](const AsyncError& e, const Args& values) {
        ++reports;
        EXPECT_FALSE(e);
        EXPECT_EQ(qz::arg<int>(values, 0), 9);
    });
    EXPECT_EQ(qz::arg<std::string>(got, 0), "x");
    EXPECT_EQ(qz::arg<int>(got, 1), 3);
    kept(AsyncError(), {9});
    kept(AsyncError(true), {});  // only the first report goes through
    EXPECT_EQ(reports, 1);
}

TEST_F(QueueTest, WaitOnTheScheduler) {
    int fired = 0;
    // Given a callback, wait schedules it and returns an id; without one, as further down, it
    // returns a thunk.
    const auto id = qz::wait(0.5, [&] { ++fired; });
    clock.advance(0.4, 0.1);
    EXPECT_EQ(fired, 0);
    // The clock is now at 0.6 s, past the 0.5 s wait by a whole frame, so rounding in the 0.1
    // steps cannot matter.
    clock.advance(0.2, 0.1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(platform::Scheduler::shared().isScheduled(id));

    int reports = 0;
    qz::wait(0.3)([&](const AsyncError& e, const Args& values) {
        ++reports;
        EXPECT_FALSE(e);
        EXPECT_TRUE(values.empty());
    });
    // Long enough for three periods of 0.3 s, so a wait that repeated would be counted more than
    // once.
    clock.advance(1.0, 0.1);
    EXPECT_EQ(reports, 1);
}

}  // namespace
