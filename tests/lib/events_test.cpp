/*
 * Checks binding, dispatch and the listening side of qz::Events with an Emitter that serves both
 * as sender and as listener. Listeners append words to a local log or raise a counter, and a test
 * compares the outcome after triggering. Two kinds of lists are at work: callbacks kept by event
 * name at the sender, and entries kept at the listener that name the object and the events it
 * listens to. Leaving must keep the two in step, also when one side is destroyed first.
 */
#include "lib/Events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Events is handed the object as a BaseClass reference. Listeners receive that reference as their
// first argument, so a test can compare its address or cast it back to Emitter.
class Emitter : public qz::BaseClass, public qz::Events {
    QZ_CLASS(Emitter, qz::BaseClass)
    Emitter() : Events(static_cast<qz::BaseClass&>(*this)) {}
};

using Log = std::vector<std::string>;

// The callback keeps a reference to the log, so the log must outlive any trigger that can reach
// it. A call makes a new callback, so a test that wants to unbind one or bind it twice keeps the
// returned handle.
qz::Callback note(Log& log, std::string what, bool result = true) {
    return qz::callback([&log, what, result](qz::BaseClass&, const qz::Args&) {
        log.push_back(what);
        return result;
    });
}

// hasListener and trigger answer different questions: once the last callback is unbound, the first
// is false while the second stays true. Dropping the whole name brings trigger back to false.
TEST(Events, TriggerResultFollowsTheListState) {
    Emitter e;
    EXPECT_FALSE(e.trigger("x"));  // never bound
    Log log;
    auto a = e.bind("x", note(log, "a"));
    EXPECT_TRUE(e.hasListener("x"));
    EXPECT_TRUE(e.trigger("x"));
    e.unbind("x", a);
    EXPECT_FALSE(e.hasListener("x"));
    EXPECT_TRUE(e.trigger("x"));  // the list is empty, not missing
    e.unbind("x");
    EXPECT_FALSE(e.trigger("x"));
}

TEST(Events, ListenerGetsEmitterThenArgumentsAndOnlyFalseStops) {
    Emitter e;
    Log log;
    e.bind("x", [&](qz::BaseClass& emitter, const qz::Args& args) {
        EXPECT_EQ(&emitter, &e);
        log.push_back(qz::arg<std::string>(args, 0) + std::to_string(qz::arg<int>(args, 1)));
    });  // returns nothing: goes on
    e.bind("x", note(log, "stop", false));
    e.bind("x", note(log, "never"));
    // The values arrive as args 0 and 1 and are read back by type. The false from "stop" keeps
    // "never" from running and also becomes the result of emit.
    EXPECT_FALSE(e.emit("x", std::string("v"), 7));
    EXPECT_EQ(log, (Log{"v7", "stop"}));
}

TEST(Events, SameCallbackTwiceRunsTwiceAndUnbindTakesTheLaterOne) {
    Emitter e;
    Log log;
    auto a = note(log, "a");
    e.bind("x", a);
    e.bind("x", note(log, "b"));
    e.bind("x", a);
    e.trigger("x");
    EXPECT_EQ(log, (Log{"a", "b", "a"}));
    log.clear();
    // The list is a, b, a here. Unbinding takes index 2 and leaves a, b; taking the first match
    // would leave b, a.
    e.unbind("x", a);
    e.trigger("x");
    EXPECT_EQ(log, (Log{"a", "b"}));
}

TEST(Events, DispatchWalksTheListItStartedWith) {
    struct Case {
        const char* name;
        std::function<void(Emitter&, qz::Callback later, Log&)> during;  // what the first listener does
        Log expected;
    };
    const std::vector<Case> cases = {
        {"unbinding a later listener still calls it",
         [](Emitter& e, qz::Callback later, Log&) { e.unbind("x", later); },
         {"first", "later"}},
        {"a bind during the dispatch is called at its end",
         [](Emitter& e, qz::Callback, Log& log) { e.bind("x", note(log, "added")); },
         {"first", "later", "added"}},
        {"a bind after an unbind replaced the list is not called",
         [](Emitter& e, qz::Callback later, Log& log) {
             // The order matters: with the bind first, "added" would land in the list being walked
             // and would run too.
             e.unbind("x", later);
             e.bind("x", note(log, "added"));
         },
         {"first", "later"}},
        {"a bind after the list was dropped is not called",
         [](Emitter& e, qz::Callback, Log& log) {
             e.unbind("x");
             e.bind("x", note(log, "added"));
         },
         {"first", "later"}},
        {"unbinding everything does not stop the dispatch",
         [](Emitter& e, qz::Callback, Log&) { e.unbind(); },
         {"first", "later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emitter e;
        Log log;
        qz::Callback later = note(log, "later");
        bool once = false;
        e.bind("x", [&](qz::BaseClass&, const qz::Args&) {
            log.push_back("first");
            if (!once) {
                once = true;
                c.during(e, later, log);
            }
        });
        // Bound second, so that it is still ahead of the walk when the first listener changes the
        // list.
        e.bind("x", later);
        e.trigger("x");
        EXPECT_EQ(log, c.expected);
    }
}

// One callback stands under both names. Triggering "a" from inside the call finds it already
// spent, so the count stays at 1 instead of recursing, and that first run takes it off both names.
TEST(Events, OneUnderTwoNamesRunsOnceAndLeavesBoth) {
    Emitter e;
    int calls = 0;
    e.one("a b", [&](qz::BaseClass& emitter, const qz::Args&) {
        ++calls;
        static_cast<Emitter&>(emitter).trigger("a");  // re-entrant: still once
    });
    e.trigger("b");
    e.trigger("a");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(e.hasListener("a"));
    EXPECT_FALSE(e.hasListener("b"));
}

TEST(Events, StopListeningByObjectAndByName) {
    Emitter a, b, listener;
    Log log;
    auto cb = note(log, "cb");
    // A listenTo call makes one entry even for two names, so this call and the next give two
    // entries, not three.
    listener.listenTo(a, "x y", cb);
    listener.listenTo(b, "x", cb);

    listener.stopListening(a, "x");  // the entry keeps its place with "y" alone
    ASSERT_EQ(listener.listeningTo().size(), 2u);
    EXPECT_EQ(listener.listeningTo()[0].ev, "y");
    a.trigger("x");
    a.trigger("y");
    EXPECT_EQ(log, (Log{"cb"}));

    listener.stopListening(a);  // b's entry stays
    ASSERT_EQ(listener.listeningTo().size(), 1u);
    EXPECT_EQ(listener.listeningTo()[0].obj, &b);
    log.clear();
    a.trigger("y");
    b.trigger("x");
    EXPECT_EQ(log, (Log{"cb"}));

    listener.stopListening();
    EXPECT_TRUE(listener.listeningTo().empty());
    EXPECT_FALSE(b.hasListener("x"));
}

TEST(Events, ListenToOnceRunsBeforeLeavingTheList) {
    Emitter a, listener;
    // 99 cannot be mistaken for a real count, so a callback that never runs fails the check for 0.
    std::size_t entriesDuringCall = 99;
    bool boundDuringCall = false;
    listener.listenToOnce(a, "x", [&](qz::BaseClass&, const qz::Args&) {
        entriesDuringCall = listener.listeningToOnce().size();
        boundDuringCall = a.hasListener("x");
    });
    EXPECT_EQ(listener.listeningToOnce().size(), 1u);
    a.trigger("x");
    // When the callback runs, the listener's own entry is already gone but the emitter still holds
    // the binding; that one goes after the call.
    EXPECT_EQ(entriesDuringCall, 0u);
    EXPECT_TRUE(boundDuringCall);
    EXPECT_FALSE(a.hasListener("x"));
}

TEST(Events, DestroyedListenerOrEmitterLeavesNothingDangling) {
    Emitter a;
    {
        // The listener dies first here, and its bindings on a go with it, whether made by listenTo
        // or by listenToOnce.
        Emitter listener;
        listener.listenTo(a, "x", [] {});
        listener.listenToOnce(a, "y", [] {});
    }
    EXPECT_FALSE(a.hasListener("x"));
    EXPECT_FALSE(a.hasListener("y"));

    Emitter listener;
    {
        Emitter gone;
        listener.listenTo(gone, "x", [] {});
    }
    listener.stopListening();  // the emitter is gone: nothing to unbind, no crash

    auto owner = std::make_unique<Emitter>();
    int after = 0;
    // The first listener destroys the emitter in the middle of its own dispatch. The walk has to
    // stop then, unlike after unbind(), where the listeners still ahead are called.
    owner->bind("x", [&] { owner.reset(); });
    owner->bind("x", [&] { ++after; });
    owner->trigger("x");
    EXPECT_EQ(after, 0);
}

// Many objects listened to (some under two entries), then left in a scattered order, partly by
// name, partly by a once-listener firing: as the entries thin out they close up, and each step
// still finds exactly the entries of its object, in their order.
TEST(Events, ListeningToManyObjectsLeftInAScatteredOrder) {
    constexpr int kObjects = 200;
    std::vector<std::unique_ptr<Emitter>> objects;
    for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<Emitter>());
    Emitter listener;
    Log log;
    struct Expected {
        int obj;
        std::string ev;
    };
    // The model of what the listener's two lists should hold, in the order of the calls. The 67
    // objects whose index is divisible by 3 get a second entry, so the lists begin with 267 and
    // 200 entries.
    std::vector<Expected> to;
    std::vector<int> once;
    for (int i = 0; i < kObjects; ++i) {
        listener.listenTo(*objects[i], "x", note(log, "x" + std::to_string(i)));
        to.push_back({i, "x"});
        if (i % 3 == 0) {
            listener.listenTo(*objects[i], "y z", note(log, "yz" + std::to_string(i)));
            to.push_back({i, "y z"});
        }
        listener.listenToOnce(*objects[i], "w", note(log, "w" + std::to_string(i)));
        once.push_back(i);
    }
    // Entries are compared by place, so a removal that reorders the rest fails as well.
    auto check = [&](int step) {
        const auto entries = listener.listeningTo();
        ASSERT_EQ(entries.size(), to.size()) << "step " << step;
        for (std::size_t k = 0; k < to.size(); ++k) {
            ASSERT_EQ(entries[k].obj, objects[to[k].obj].get()) << "step " << step;
            ASSERT_EQ(entries[k].ev, to[k].ev) << "step " << step;
        }
        const auto onceEntries = listener.listeningToOnce();
        ASSERT_EQ(onceEntries.size(), once.size()) << "step " << step;
        for (std::size_t k = 0; k < once.size(); ++k) ASSERT_EQ(onceEntries[k].obj, objects[once[k]].get());
    };
    for (int step = 0; step < kObjects; ++step) {
        const int i = (step * 73) % kObjects;  // 73 and 200 share no factor: each object once
        Emitter& obj = *objects[i];
        log.clear();
        // Firing is enough to take the entry out of the once list; no stopListening call is
        // needed.
        obj.trigger("w");
        EXPECT_EQ(log, (Log{"w" + std::to_string(i)}));
        std::erase(once, i);
        if (i % 3 == 0) {
            // Narrows "y z" to "z". The object's "x" entry does not hold "y" and stays as it is,
            // so the number of entries does not change here.
            listener.stopListening(obj, "y");
            for (auto& e : to) {
                if (e.obj == i && e.ev == "y z") e.ev = "z";
            }
            check(step);
        }
        listener.stopListening(obj);
        std::erase_if(to, [i](const Expected& e) { return e.obj == i; });
        check(step);
        log.clear();
        for (const auto& o : objects) {
            o->trigger("x");
            // An "x" entry answers the first trigger and a "y z" or "z" entry this one. "y" is not
            // triggered, so one log line stands for one entry.
            o->trigger("z");
        }
        ASSERT_EQ(log.size(), to.size()) << "step " << step;  // each entry left hears its object
    }
}

}  // namespace
