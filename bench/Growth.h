#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// How a cost grows with the work: each iteration runs the case at n and at 10 n (n is the
// benchmark's argument) and reports both times and their ratio. Every case is measured the same way:
// - `timed(size)` sets the case up, starts a Stopwatch, runs the operation, reads the Stopwatch and
//   only then tears down: set-up and teardown (the free of what the case built) never count.
// - The time is the thread's CPU time: on a shared machine the wall clock also counts the time the
//   thread waited for a core, which says nothing about how the cost grows.
// - Starting a Stopwatch first settles the machine: the allocator coalesces the frees still pending
//   from set-up and earlier runs (or the operation would pay for them), and a pass over a buffer
//   larger than the last-level cache empties the caches. Both sizes so start from memory; otherwise
//   the small size runs from the caches its own set-up has just filled and the large one does not,
//   which is a change of the cache the data fits, not growth.
// - The heap keeps what it frees (no trimming, no fresh mapping of large blocks), and one untimed run
//   of 10 n comes first, so every counted run allocates from the same warmed arena and no timed part
//   faults pages in.
// - Each size counts the least of five runs, the two sizes taking turns, so that a busy spell of the
//   shared machine does not count as growth.
namespace bench {

// Once per process, before the first growth case: large blocks come from the heap and freed memory
// stays in it, so the allocator's state does not depend on which size ran last.
inline void keepHeap() {
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_TOP_PAD, 64 << 20);
        return true;
    }();
    (void)done;
#endif
}

// Makes the allocator coalesce the freed small blocks it keeps aside (glibc does so before serving
// a large request), and reads a buffer twice the size of a 32 MiB last-level cache.
inline void settle() {
    static constexpr std::size_t kCacheBytes = std::size_t{64} << 20;
    static const std::vector<unsigned char> buffer(kCacheBytes, 1);  // written: real pages, not the zero page
    void* large = std::malloc(std::size_t{1} << 20);
    benchmark::DoNotOptimize(large);
    std::free(large);
    unsigned sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 64) sum += buffer[i];
    benchmark::DoNotOptimize(sum);
}

// Measures the thread's CPU time from its construction, which settles the machine first.
class Stopwatch {
public:
    Stopwatch() : start_((settle(), now())) {}
    double seconds() const { return now() - start_; }

private:
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    double start_;
};

// `timed(n)` sets the case up, runs it and returns the seconds of the part that counts.
template <class F>
void growth(benchmark::State& state, F&& timed) {
    keepHeap();
    const int n = static_cast<int>(state.range(0));
    double small = 0;
    double large = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timed(10 * n));  // warms the heap up to the largest size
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
