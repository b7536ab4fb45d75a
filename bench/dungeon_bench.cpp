/*
 * Sets DungeonCampaign::load(), which takes the stores through a request and its reply, beside a
 * refresh of both stores from attributes saved after the first load. The difference is what
 * handling the reply costs. Both cases share one campaign, built on first use before a timed loop
 * begins.
 */
#include <benchmark/benchmark.h>

#include "DungeonCampaign.h"

// The stores' load of a campaign of 60 chapters of 20 levels, against a plain refresh of the same
// records.
namespace {

using qz::LevelChapterModels;
using qz::LevelModels;

using bench::DungeonCampaign;
using bench::kChapters;
using bench::kLevels;

DungeonCampaign& dungeon() {
    static DungeonCampaign shared("qz_dungeon_bench_");
    return shared;
}

void BM_LevelChapterLoad(benchmark::State& state) {
    auto& d = dungeon();
    for (auto _ : state) d.load();
    state.SetItemsProcessed(state.iterations() * kChapters * kLevels);
}
BENCHMARK(BM_LevelChapterLoad)->Unit(benchmark::kMillisecond);

void BM_LevelChapterPlainRefresh(benchmark::State& state) {
    const auto& d = dungeon();
    for (auto _ : state) {
        LevelModels::refresh(d.finishedLevels, {{"clear", true}});
        LevelChapterModels::refresh(d.finishedChapters, {{"clear", true}});
    }
    // Counts levels in both cases, 1,200 per iteration, so their rates compare.
    state.SetItemsProcessed(state.iterations() * kChapters * kLevels);
}
BENCHMARK(BM_LevelChapterPlainRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
