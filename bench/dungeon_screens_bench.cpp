#include <benchmark/benchmark.h>

#include "DungeonCampaign.h"
#include "views/UserState.h"
#include "views/common/Article.h"
#include "views/common/CardHead.h"
#include "views/dungeon/AdventureWiring.h"
#include "views/dungeon/DungeonLevelView.h"
#include "views/dungeon/DungeonMapView.h"

// Run from the checkout. A dungeon load of 60 chapters of 20 levels, followed by the frame in
// which the open screens redraw, with the world map and a chapter page open and with no screen.
namespace {

using qz::LevelChapterModels;
using qz::LevelModels;

using bench::DungeonCampaign;
using bench::kChapters;
using bench::kLevels;

DungeonCampaign& dungeon() {
    static DungeonCampaign shared("qz_dungeon_screens_bench_");
    // The widgets the dungeon layouts embed, and the dungeon screens' own wiring.
    static const bool wired = [] {
        qz::UserState::registerClass();
        qz::Article::registerClass();
        qz::CardHead::registerClass();
        qz::AdventureWiring::installDungeon();
        return true;
    }();
    (void)wired;
    return shared;
}

void BM_LoadWithNoScreen(benchmark::State& state) {
    auto& d = dungeon();
    for (auto _ : state) {
        d.load();
        d.clock.advance(1.0 / 60);
    }
    state.SetItemsProcessed(state.iterations() * kChapters * kLevels);
}
BENCHMARK(BM_LoadWithNoScreen)->Unit(benchmark::kMillisecond);

void BM_LoadWithMapAndChapterPage(benchmark::State& state) {
    auto& d = dungeon();
    auto map = qz::DungeonMapView::createWithFillBg();
    auto page = qz::DungeonLevelView::createInBgFill({{"record", {{"id", 1}}}});
    d.clock.advance(1.0 / 60);
    const int mapBefore = map->redraws, pageBefore = page->redraws;
    for (auto _ : state) {
        d.load();
        d.clock.advance(1.0 / 60);
    }
    // At most one redraw per screen per frame.
    state.counters["map_redraws_per_load"] = double(map->redraws - mapBefore) / double(state.iterations());
    state.counters["page_redraws_per_load"] = double(page->redraws - pageBefore) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kChapters * kLevels);
}
BENCHMARK(BM_LoadWithMapAndChapterPage)->Unit(benchmark::kMillisecond);

}  // namespace
