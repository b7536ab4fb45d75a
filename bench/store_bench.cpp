/*
 * Measures the record store: lookup, bulk refresh, saving, creating, destroying and event
 * delivery, some beside a plain copy as a reference. Two model classes share the same attributes
 * and differ in having a comparator, which shows what keeping order costs. The store is reached
 * through static calls and outlives a benchmark function, which the library may call several times
 * while it looks for an iteration count. So each function that uses a store runs `setup` first,
 * fills it if needed, and ends with `destroyAll`.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Growth.h"
#include "lib/Model.h"

namespace {

using qz::Json;

// The rows also carry "id" and "icon_head", which are not declared here.
const std::vector<std::string> kAttributes = {"name", "level", "exp", "status", "quality", "grow", "realm", "position"};

class Plain : public qz::Model<Plain> {};

class Sorted : public qz::Model<Sorted> {
public:
    // Higher levels come first and equal levels go by rising id. Ids are unique, so no two
    // different records tie. Ids 0, 1 and 2 have levels 0, 19 and 38 and sort as 2, 1, 0; id 100
    // has level 0 again and follows id 0.
    static bool comparator(const Sorted& a, const Sorted& b) {
        const auto la = a.field("level").get<int>(), lb = b.field("level").get<int>();
        if (la != lb) return la > lb;
        return a.field("id").get<int>() < b.field("id").get<int>();
    }
};

// Ids run from 0 to n - 1. The level takes all 100 values within each 100 rows, so rows arrive
// unsorted. `i * 7919` stays within a 32-bit int up to i = 271,181.
Json rows(int n) {
    Json out = Json::array();
    for (int i = 0; i < n; ++i) {
        out.push_back({{"id", i},
                       {"name", "card " + std::to_string(i)},
                       {"level", (i * 7919) % 100},
                       {"exp", i * 3},
                       {"status", i % 3},
                       {"quality", i % 6},
                       {"grow", 10 + i % 5},
                       {"realm", i % 4},
                       {"position", i % 7},
                       {"icon_head", "head_" + std::to_string(i % 50)}});
    }
    return out;
}

// The reference of BM_Refresh: the same values deep-copied into a vector.
void BM_CopyValues(benchmark::State& state) {
    const Json data = rows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<Json> copy(data.begin(), data.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyValues)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FindById(benchmark::State& state) {
    Plain::setup("Plain", kAttributes);
    Plain::refresh(rows(10000));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Plain::find(i));
        // 7 and 10,000 have no common factor, so every id is visited once before one repeats, and
        // neighbouring lookups are not for neighbouring ids.
        i = (i + 7) % 10000;
    }
    Plain::destroyAll();
}
BENCHMARK(BM_FindById);

void BM_Refresh(benchmark::State& state) {
    Sorted::setup("Sorted", kAttributes);
    // Built once outside the loop, so making the rows is not timed.
    const Json data = rows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sorted::refresh(data, {{"clear", true}}));
    }
    // Gives `Complexity()` the size to fit its growth estimate against, here from 1,000 and 10,000
    // rows.
    state.SetComplexityN(state.range(0));
    Sorted::destroyAll();
}
BENCHMARK(BM_Refresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// Save of a view that changed one declared attribute, in a store of 10,000 (range 1: sorted).
void BM_SaveView(benchmark::State& state) {
    const bool sorted = state.range(0) != 0;
    if (sorted) {
        Sorted::setup("Sorted", kAttributes);
        Sorted::refresh(rows(10000));
    } else {
        Plain::setup("Plain", kAttributes);
        Plain::refresh(rows(10000));
    }
    int i = 0;
    for (auto _ : state) {
        // The two `find` calls return different pointer types, so both are converted to give the
        // conditional one type.
        const auto view = sorted ? qz::RecordPtr(Sorted::find(i)) : qz::RecordPtr(Plain::find(i));
        // "exp" plays no part in the comparator, so the save leaves the sorted order as it is. Id
        // 7 starts with 21 and gets 7.
        view->set("exp", i);
        benchmark::DoNotOptimize(view->save());
        i = (i + 7) % 10000;
    }
    if (sorted) {
        Sorted::destroyAll();
    } else {
        Plain::destroyAll();
    }
}
BENCHMARK(BM_SaveView)->Arg(0)->Arg(1);

// The reference of BM_SaveView: a copy of one stored record's own fields.
void BM_CopyOwnFields(benchmark::State& state) {
    Plain::setup("Plain", kAttributes);
    Plain::refresh(rows(10000));
    const auto stored = Plain::store()->records();
    int i = 0;
    for (auto _ : state) {
        // Declared as a value so that the fields are really copied, even if `ownFields` returns a
        // reference.
        Json copy = (*stored)[static_cast<std::size_t>(i)]->ownFields();
        benchmark::DoNotOptimize(copy);
        i = (i + 7) % 10000;
    }
    Plain::destroyAll();
}
BENCHMARK(BM_CopyOwnFields);

// n creates, one by one, into a sorted store.
void BM_GrowthCreateSorted(benchmark::State& state) {
    bench::growth(state, [](int n) {
        Sorted::setup("Sorted", kAttributes);
        const Json data = rows(n);
        bench::Stopwatch clock;
        // Levels arrive as 0, 19, 38 and so on, so new records belong at varying places in the
        // order, not just at the end.
        for (const Json& row : data) Sorted::create(row);
        const double seconds = clock.seconds();
        Sorted::destroyAll();
        return seconds;
    });
}
GROWTH_BENCHMARK(BM_GrowthCreateSorted, 1000);

// n saves in a sorted store of n records, each moving its record to another place.
void BM_GrowthSaveMoving(benchmark::State& state) {
    bench::growth(state, [](int n) {
        Sorted::setup("Sorted", kAttributes);
        Sorted::refresh(rows(n));
        bench::Stopwatch clock;
        for (int i = 0; i < n; ++i) {
            const auto view = Sorted::find(i);
            // The level is the comparator's first key: record 1 goes from 19 to 31. Looking
            // records up by id keeps the loop independent of where earlier saves moved them.
            view->set("level", (i * 31) % 100);
            view->save();
        }
        const double seconds = clock.seconds();
        Sorted::destroyAll();
        return seconds;
    });
}
GROWTH_BENCHMARK(BM_GrowthSaveMoving, 1000);

// Every record of a store of n destroyed one by one, in a scattered order.
void BM_GrowthDestroyEach(benchmark::State& state) {
    bench::growth(state, [](int n) {
        Plain::setup("Plain", kAttributes);
        Plain::refresh(rows(n));
        const auto models = Plain::models();
        bench::Stopwatch clock;
        // For n = 10,000 the ids go 0, 7919, 5838, 3757. As 7919 is prime, each id comes up
        // exactly once unless n is a multiple of it. The wider type keeps the product from
        // overflowing.
        for (int i = 0; i < n; ++i) models.destroy(static_cast<int>((static_cast<long long>(i) * 7919) % n));
        const double seconds = clock.seconds();
        Plain::destroyAll();
        return seconds;
    });
}
GROWTH_BENCHMARK(BM_GrowthDestroyEach, 10000);

void BM_TriggerClassListeners(benchmark::State& state) {
    Plain::setup("Plain", kAttributes);
    long calls = 0;
    // The listeners hold a reference to the local `calls`, so nothing may trigger them after this
    // function returns.
    for (int i = 0; i < 100; ++i) Plain::store()->bind("update", [&calls] { ++calls; });
    // Made once, so the loop times delivery and not the building of arguments.
    const qz::Args args{std::string("x")};
    for (auto _ : state) benchmark::DoNotOptimize(Plain::store()->trigger("update", args));
    benchmark::DoNotOptimize(calls);
    Plain::destroyAll();
}
BENCHMARK(BM_TriggerClassListeners);

// 100 record-level bindings made through one view, triggered through another.
void BM_TriggerRecordListeners(benchmark::State& state) {
    Plain::setup("Plain", kAttributes);
    Plain::refresh(rows(10));
    const auto binder = Plain::find(3);
    long calls = 0;
    for (int i = 0; i < 100; ++i) binder->bind("strong", [&calls] { ++calls; });
    // A second lookup of the same id, made after the bindings.
    const auto other = Plain::find(3);
    for (auto _ : state) benchmark::DoNotOptimize(other->emit("strong", 1));
    benchmark::DoNotOptimize(calls);
    Plain::destroyAll();
}
BENCHMARK(BM_TriggerRecordListeners);

}  // namespace
