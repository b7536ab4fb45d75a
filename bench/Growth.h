#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// How a cost grows with the work: each iteration runs the case at n and at 10 n (n is the
// benchmark's argument) and reports both times and their ratio. Each size counts the least of
// three runs, so that a pause of a busy machine does not count as growth.
namespace bench {

class Stopwatch {
public:
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// `timed(n)` sets the case up, runs it and returns the seconds of the part that counts.
template <class F>
void growth(benchmark::State& state, F&& timed) {
    const int n = static_cast<int>(state.range(0));
    auto least = [&](int size) {
        double best = timed(size);
        for (int i = 1; i < 3; ++i) best = std::min(best, timed(size));
        return best;
    };
    double small = 0;
    double large = 0;
    for (auto _ : state) {
        small = least(n);
        large = least(10 * n);
        state.SetIterationTime(small + large);
    }
    state.counters["1x_ms"] = small * 1e3;
    state.counters["10x_ms"] = large * 1e3;
    state.counters["growth"] = large / small;
}

}  // namespace bench

// A growth case: one iteration (both sizes) per repetition, timed by hand.
#define GROWTH_BENCHMARK(fn, n) BENCHMARK(fn)->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
