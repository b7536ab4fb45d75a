#include <benchmark/benchmark.h>

#include <memory>

#include "lib/Display.h"
#include "platform/FileUtils.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "platform/scene/ScrollView.h"
#include "views/common/TableListView.h"

using namespace platform;

namespace {

// A list of `rows` items of 300 x 40 in a 300 x 400 view on the running scene.
struct ListFixture {
    explicit ListFixture(int rows) {
        Director& director = Director::shared();
        director.reset();
        Scheduler::shared().reset();
        FileUtils::shared().addSearchPath("res");  // the scroll bar's images; run from the repository
        auto scene = qz::display::newScene();
        auto scroll = ScrollView::create({300, 400});
        scroll->setDirection(ScrollView::Direction::Vertical);
        scene->addChild(scroll);
        director.runWithScene(scene);
        director.mainLoop(0);
        list = qz::TableListView::replaceCCB(scroll);
        qz::Json items = qz::Json::array();
        for (int i = 1; i <= rows; ++i) items.push_back({{"id", i}});
        list->load(items, [](const qz::Json&, int, TableView&) {
            auto node = Node::create();
            node->setContentSize({300, 40});
            return node;
        });
    }
    ~ListFixture() {
        list.reset();
        Director::shared().reset();
        Scheduler::shared().reset();
    }
    TableView& table() { return *list->view; }

    std::shared_ptr<qz::TableListView> list;
};

// One scroll step: the offset moves 37 points, then a frame. Both sizes scroll over the same
// 3,600 points below their top, so they do the same work unless the table costs by its length.
void BM_TableListScrollStep(benchmark::State& state) {
    ListFixture f(static_cast<int>(state.range(0)));
    TableView& table = f.table();
    const double top = table.minContainerOffset().y;
    double moved = 0;
    for (auto _ : state) {
        moved += 37;
        if (moved > 3600) moved = 0;
        table.setContentOffset({0, top + moved});
        Director::shared().mainLoop(1.0 / 60);
    }
    state.counters["live_cells"] = static_cast<double>(table.liveCellCount());
}
BENCHMARK(BM_TableListScrollStep)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TableListReloadData(benchmark::State& state) {
    ListFixture f(static_cast<int>(state.range(0)));
    TableView& table = f.table();
    for (auto _ : state) table.reloadData();
    state.counters["live_cells"] = static_cast<double>(table.liveCellCount());
}
BENCHMARK(BM_TableListReloadData)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
