// Loading a screen's layout: a document of 200 nodes that embeds 5 widgets of a mapped class.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileUtils.h"
#include "platform/Json.h"
#include "platform/scene/Director.h"
#include "views/CCBLayer.h"
#include "views/CCBView.h"
#include "views/CcbMap.h"

namespace {

// Loads its own document on construction, so one pass of the benchmark loads the widget's document
// five times besides the screen's. That document embeds nothing further, which ends the nesting.
class BenchWidget : public qz::CCBView {
    QZ_CLASS(BenchWidget, CCBView)
    BenchWidget() { loadCCB("ccb/bench/BenchWidget.ccbi"); }
};

// Leaves the outlet key out when the name is empty, as for the roots and the filler nodes. Callers
// add children to the result afterwards.
platform::Json node(const std::string& kind, const std::string& outlet, platform::Json props) {
    platform::Json n = {{"kind", kind}, {"properties", std::move(props)}};
    if (!outlet.empty()) n["outlet"] = outlet;
    return n;
}

platform::Json document(const std::string& controller, platform::Json root) {
    return {{"format", "qz-layout"}, {"version", 1}, {"controller", controller}, {"root", std::move(root)}};
}

// 200 nodes in the screen's own document: the root, 19 panels of 10 (labels, buttons and plain nodes),
// 5 embedded widgets, and the rest plain nodes.
void writeDocuments(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "ccb/bench");
    platform::Json widgetRoot = node("Node", "", {{"size", {120, 60}}});
    widgetRoot["children"] = {node("Label", "name", {{"text", "widget"}, {"fontSize", 18}}),
                              node("ControlButton", "go",
                                   {{"titles", {{"normal", "Go"}}},
                                    {"titleColors", {{"normal", {4, 50, 255}}}},
                                    {"preferredSize", {60, 40}}})};
    // The temporary stream closes at the end of the statement, so the file is written out before
    // anything loads it.
    std::ofstream(dir / "ccb/bench/BenchWidget.ccbi") << document("BenchWidget", widgetRoot).dump();

    platform::Json root = node("Layer", "", {{"size", {960, 640}}});
    // Counts the nodes of this document, root included: 1 + 19 * (1 + 9) = 191, the 5 widgets make
    // 196, and the last loop adds 4 to reach 200. The three nodes inside the widget's own document
    // are not counted.
    int count = 1;
    int outlet = 0;
    for (int p = 0; p < 19; ++p) {
        platform::Json panel = node("Node", "panel" + std::to_string(p), {{"position", {p * 40, 100}}});
        ++count;
        for (int c = 0; c < 9; ++c, ++count) {
            // The number runs on across panels so that no name repeats: panel1 holds n9 to n17,
            // and the last name is n170.
            const std::string name = "n" + std::to_string(outlet++);
            switch (c % 3) {
                case 0:
                    panel["children"].push_back(node("Label", name, {{"text", "text " + name}, {"fontSize", 20}}));
                    break;
                case 1:
                    panel["children"].push_back(node("ControlButton", name,
                                                     {{"titles", {{"normal", "OK"}}},
                                                      {"titleColors", {{"normal", {255, 38, 0}}}},
                                                      {"preferredSize", {100, 40}}}));
                    break;
                default:
                    panel["children"].push_back(node("Node", name, {{"position", {c, c}}, {"scale", 0.5}}));
            }
        }
        // This copies the panel, so it has to come after the panel's children are added.
        root["children"].push_back(panel);
    }
    for (int w = 0; w < 5; ++w, ++count) {
        root["children"].push_back(node("SubDocument", "widget" + std::to_string(w),
                                        {{"file", "ccb/bench/BenchWidget.ccbi"}, {"position", {w * 100, 500}}}));
    }
    for (; count < 200; ++count) root["children"].push_back(node("Node", "", {{"position", {count, 0}}}));
    std::ofstream(dir / "ccb/bench/BenchScreen.ccbi") << document("BenchScreen", root).dump();
}

void BM_LoadLayoutWith200NodesAnd5Widgets(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("qz_layout_bench_" + std::to_string(::getpid()));
    writeDocuments(dir);
    auto& files = platform::FileUtils::shared();
    // A copy, not a reference, so the earlier paths can be put back after the loop. The library
    // may call this function several times with different iteration counts, so the files, the
    // search path and the mapping made here are undone at the end.
    const auto searchPaths = files.getSearchPaths();
    files.addSearchPath(dir.string(), true);
    qz::ccb_map().add<BenchWidget>("BenchWidget");
    for (auto _ : state) {
        auto layer = qz::CCBLayer::create();
        layer->loadCCB("ccb/bench/BenchScreen.ccbi");
        // widget4 is the outlet of the last embedded widget, as w runs from 0 to 4.
        benchmark::DoNotOptimize(layer->getNode("widget4"));
    }
    qz::ccb_map().remove("BenchWidget");
    files.setSearchPaths(searchPaths);
    std::filesystem::remove_all(dir);
    platform::Director::shared().reset();
}
BENCHMARK(BM_LoadLayoutWith200NodesAnd5Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace
