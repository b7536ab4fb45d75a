#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/ZipArchive.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 100000;

// A patch of 100,000 small files in 100 folders, made once and removed at the end.
struct BigArchive {
    fs::path file = fs::temp_directory_path() / ("qz-bench-" + std::to_string(::getpid()) + ".zip");
    BigArchive() {
        int error = 0;
        zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        static const std::string content(32, 'x');
        for (int i = 0; i < kEntries; ++i) {
            const std::string name = "0.1.11/res/d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".txt";
            zip_file_add(zip, name.c_str(), zip_source_buffer(zip, content.data(), content.size(), 0), 0);
        }
        zip_close(zip);
    }
    ~BigArchive() { fs::remove(file); }
};

const fs::path& bigArchive() {
    static const BigArchive archive;
    return archive.file;
}

fs::path freshTarget() {
    const fs::path target = fs::temp_directory_path() / ("qz-bench-unpack-" + std::to_string(::getpid()));
    fs::remove_all(target);
    fs::create_directories(target);
    return target;
}

// The whole unpack in one call: what one frame costs when it unpacks on the frame thread.
void BM_UnpackWhole(benchmark::State& state) {
    const fs::path& archive = bigArchive();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path target = freshTarget();
        state.ResumeTiming();
        const auto result = platform::ZipArchive::unpack(archive, target);
        if (!result) state.SkipWithError(result.error.c_str());
    }
    fs::remove_all(freshTarget());
}
BENCHMARK(BM_UnpackWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same unpack in steps of the budget the hot update's worker uses between its looks at whether
// it should stop: how long the longest step takes (opening the archive is one piece).
void BM_UnpackInSteps(benchmark::State& state) {
    const fs::path& archive = bigArchive();
    double longestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path target = freshTarget();
        state.ResumeTiming();
        platform::ZipArchive unpack(archive, target, platform::ZipArchive::Limits{});
        for (bool done = false; !done;) {
            const auto start = std::chrono::steady_clock::now();
            done = unpack.step(0.05);
            longestMs = std::max(
                longestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        if (!unpack.result()) state.SkipWithError(unpack.result().error.c_str());
    }
    state.counters["longest_step_ms"] = longestMs;
    fs::remove_all(freshTarget());
}
BENCHMARK(BM_UnpackInSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

// The entry checks alone, which the hot update runs before the unpack.
void BM_CheckEntries(benchmark::State& state) {
    const fs::path& archive = bigArchive();
    for (auto _ : state) {
        const auto result = platform::ZipArchive::checkEntries(archive, platform::ZipArchive::Limits{});
        if (!result) state.SkipWithError(result.error.c_str());
    }
}
BENCHMARK(BM_CheckEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
