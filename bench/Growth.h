#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

// How a cost grows with the work: each iteration runs the case at n and at 10 n (n is the
// benchmark's argument) and reports both times (CPU time of the thread) and their ratio. Each size
// counts the least of five runs, the two sizes taking turns, so that a busy spell of a shared
// machine (which also slows the memory the large size depends on) does not count as growth.
namespace bench {

// The thread's own CPU time: on a shared machine the wall clock also counts the time the thread
// waited for a core, which says nothing about how the cost grows.
class Stopwatch {
public:
    double seconds() const { return now() - start_; }

private:
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    double start_ = now();
};

// `timed(n)` sets the case up, runs it and returns the seconds of the part that counts.
template <class F>
void growth(benchmark::State& state, F&& timed) {
    const int n = static_cast<int>(state.range(0));
    double small = 0;
    double large = 0;
    for (auto _ : state) {
        small = timed(n);
        large = timed(10 * n);
        for (int i = 1; i < 5; ++i) {
            small = std::min(small, timed(n));
            large = std::min(large, timed(10 * n));
        }
        state.SetIterationTime(small + large);
    }
    state.counters["1x_ms"] = small * 1e3;
    state.counters["10x_ms"] = large * 1e3;
    state.counters["growth"] = large / small;
}

}  // namespace bench

// A growth case: one iteration (both sizes) per repetition, timed by hand.
#define GROWTH_BENCHMARK(fn, n) BENCHMARK(fn)->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
