/*
 * Checks how the cost of binding, unbinding and triggering events grows from n = 1,000 to 10,000.
 * Each case builds its objects, starts a Stopwatch just before the operation in question and
 * returns the seconds to bench::growth, which reports the ratio of the two sizes. Linear work
 * gives a ratio near 10, while work that scans all remaining listeners at each step tends towards
 * 100.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Growth.h"
#include "lib/Events.h"
#include "lib/Model.h"

namespace {

using qz::Json;

// Events takes a reference to the object's BaseClass part; BaseClass comes first in the base list,
// so that part is already constructed.
class Emitter : public qz::BaseClass, public qz::Events {
    QZ_CLASS(Emitter, qz::BaseClass)
    Emitter() : Events(static_cast<qz::BaseClass&>(*this)) {}
};

class Card : public qz::Model<Card> {};

// The callbacks hold calls by reference, so the counter must outlive them. The caller keeps the
// vector because unbind needs the same callback that was bound.
std::vector<qz::Callback> callbacks(int n, long& calls) {
    std::vector<qz::Callback> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(qz::callback([&calls] { ++calls; }));
    return out;
}

// n listeners of one event unbound one by one, in the order they were bound.
void BM_GrowthUnbindEach(benchmark::State& state) {
    bench::growth(state, [](int n) {
        Emitter e;
        long calls = 0;
        const auto all = callbacks(n, calls);
        for (const auto& cb : all) e.bind("x", cb);
        bench::Stopwatch clock;
        for (const auto& cb : all) e.unbind("x", cb);
        return clock.seconds();
    });
}
GROWTH_BENCHMARK(BM_GrowthUnbindEach, 1000);

// One object listening to n emitters stops listening to each in turn.
void BM_GrowthStopListeningEach(benchmark::State& state) {
    bench::growth(state, [](int n) {
        std::vector<std::unique_ptr<Emitter>> emitters;
        for (int i = 0; i < n; ++i) emitters.push_back(std::make_unique<Emitter>());
        Emitter listener;
        // Bound before the Stopwatch starts, so only the stopping is timed.
        for (auto& e : emitters) listener.listenTo(*e, "x y", [] {});
        bench::Stopwatch clock;
        for (auto& e : emitters) listener.stopListening(*e);
        return clock.seconds();
    });
}
GROWTH_BENCHMARK(BM_GrowthStopListeningEach, 1000);

// n objects listening to one emitter are destroyed.
void BM_GrowthListenersDestroyed(benchmark::State& state) {
    bench::growth(state, [](int n) {
        Emitter e;
        std::vector<std::unique_ptr<Emitter>> listeners;
        for (int i = 0; i < n; ++i) {
            listeners.push_back(std::make_unique<Emitter>());
            listeners.back()->listenTo(e, "x", [] {});
        }
        bench::Stopwatch clock;
        // Destroys the listeners while the emitter is still alive, so the time includes whatever
        // each does to detach from it.
        listeners.clear();
        return clock.seconds();
    });
}
GROWTH_BENCHMARK(BM_GrowthListenersDestroyed, 1000);

// One trigger fires n `one` listeners.
void BM_GrowthOnesFired(benchmark::State& state) {
    bench::growth(state, [](int n) {
        Emitter e;
        long calls = 0;
        for (int i = 0; i < n; ++i) e.one("x", [&calls] { ++calls; });
        bench::Stopwatch clock;
        e.trigger("x");
        // Read before the counter is used and the emitter is destroyed, so neither is timed.
        const double seconds = clock.seconds();
        benchmark::DoNotOptimize(calls);
        return seconds;
    });
}
GROWTH_BENCHMARK(BM_GrowthOnesFired, 1000);

// n records with one record-level binding each; one trigger on each record.
void BM_GrowthRecordTriggers(benchmark::State& state) {
    bench::growth(state, [](int n) {
        Card::setup("Card", {"name"});
        Json data = Json::array();
        for (int i = 0; i < n; ++i) data.push_back({{"id", i}, {"name", "card"}});
        Card::refresh(data);
        long calls = 0;
        // Fetched before the clock starts, so the timed loop holds only the triggers and not the
        // lookup of the records.
        const auto views = Card::all();
        for (const auto& view : views) view->bind("strong", [&calls] { ++calls; });
        bench::Stopwatch clock;
        for (const auto& view : views) view->emit("strong", 1);
        const double seconds = clock.seconds();
        benchmark::DoNotOptimize(calls);
        // The store belongs to the Card class and outlives this run, so it is emptied here, after
        // the time is read, before the next size fills it.
        Card::destroyAll();
        return seconds;
    });
}
GROWTH_BENCHMARK(BM_GrowthRecordTriggers, 1000);

}  // namespace
