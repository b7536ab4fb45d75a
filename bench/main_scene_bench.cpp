// Entering the main city headless (from show to the end of the first frame, the shipped 20-row
// city), against the floor of loading its layout into a CCBLayer and making the same 20 building
// nodes directly.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "platform/VirtualClock.h"
#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "scenes/MainScene.h"
#include "scenes/Wiring.h"
#include "views/CCBLayer.h"

namespace {

struct Client {
    Client() {
        const auto folder = std::filesystem::temp_directory_path() / ("qz_city_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        defaults = std::make_unique<platform::UserDefault>(folder);
        platform::UserDefault::setShared(defaults.get());
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        platform::Director::shared().reset();
        platform::Director::shared().attachTo(clock);
        // The game layer's own wiring: the stores the hub listens to, its scene and widget rows.
        qz::Wiring::install();
        qz::App::load();
        platform::Director::shared().runWithScene(platform::Scene::create());
        clock.advance(1.0 / 60);
    }
    platform::VirtualClock clock;
    std::unique_ptr<platform::UserDefault> defaults;
};

Client& client() {
    static Client c;
    return c;
}

void BM_EnterMainScene(benchmark::State& state) {
    Client& c = client();
    for (auto _ : state) {
        qz::MainScene::show();
        c.clock.advance(1.0 / 60);
        benchmark::DoNotOptimize(platform::Director::shared().getRunningScene());
    }
}
BENCHMARK(BM_EnterMainScene)->Unit(benchmark::kMillisecond);

void BM_LayoutAndBuildingsOnly(benchmark::State& state) {
    Client& c = client();
    const auto rows = qz::TableMetaHelper::getRowsInOrder("zhucheng");
    for (auto _ : state) {
        auto scene = platform::Scene::create();
        auto layer = qz::CCBLayer::create<qz::CCBLayer>();
        layer->loadCCB(qz::MainScene::kLayout);
        scene->addChild(layer);
        auto* city = layer->getNode("city").get();
        for (const auto& [id, row] : rows) {
            city->addChild(qz::MainScene::makeBuildingNode(row));
            city->addChild(qz::MainScene::makeBoardNode(row));
        }
        platform::Director::shared().replaceScene(scene);
        c.clock.advance(1.0 / 60);
        benchmark::DoNotOptimize(city);
    }
}
BENCHMARK(BM_LayoutAndBuildingsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
