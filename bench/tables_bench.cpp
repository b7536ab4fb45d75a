#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/TableMetaHelper.h"
#include "platform/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using qz::Json;
using qz::TableMetaHelper;

constexpr std::size_t kTableBytes = 1 << 20;
constexpr int kFirstId = 100001;

// A table of equipment-like rows, grown until its text is 1 MiB; returns the number of rows.
int writeTable(const fs::path& file, std::string& text) {
    Json doc = Json::object();
    int rows = 0;
    std::size_t size = 2;
    while (size < kTableBytes) {
        const int id = kFirstId + rows++;
        Json row = {{"id", id},
                    {"name", "装备" + std::to_string(id)},
                    {"type", 2 + id % 4},
                    {"quality", 1 + id % 5},
                    {"icon", "icons/equip_" + std::to_string(id)},
                    {"attr", "1:" + std::to_string(id % 300) + "#3:2:0.05"},
                    {"strong_attr", "1:12#2:8"},
                    {"sale_price", id % 1000},
                    {"source", "1:1#1:2#2:1"}};
        size += std::to_string(id).size() + 5 + row.dump().size();
        doc[std::to_string(id)] = std::move(row);
    }
    text = doc.dump();
    std::ofstream(file) << text;
    return rows;
}

struct Folder {
    Folder() : root(fs::temp_directory_path() / ("qz_tables_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(root / "res/data");
        rows = writeTable(root / "res/data/bench_big.json", text);
        platform::FileUtils::shared().addSearchPath(root.string(), true);
    }
    ~Folder() { fs::remove_all(root); }

    fs::path root;
    std::string text;
    int rows = 0;
};

Folder& folder() {
    static Folder shared;
    return shared;
}

// The first read of a table: find, read, decode, check and order it. Each iteration reads a new
// name, since a table is read once per process.
void BM_LoadTable1MiB(benchmark::State& state) {
    auto& f = folder();
    // Kept across runs (repetitions), so that every iteration reads a name not yet cached.
    static int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = "bench_load_" + std::to_string(n++);
        std::ofstream(f.root / "res/data" / (name + ".json")) << f.text;
        state.ResumeTiming();
        benchmark::DoNotOptimize(&TableMetaHelper::getData(name));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
    state.counters["rows"] = f.rows;
}
BENCHMARK(BM_LoadTable1MiB)->Unit(benchmark::kMillisecond)->Iterations(10);

// 10,000 lookups by id (each a copy of the row) in the cached 1 MiB table.
void BM_GetRow10000(benchmark::State& state) {
    auto& f = folder();
    TableMetaHelper::getData("bench_big");
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            auto row = TableMetaHelper::getRow("bench_big", kFirstId + (i * 7919) % f.rows);
            benchmark::DoNotOptimize(row);
        }
    }
    state.counters["rows"] = f.rows;
}
BENCHMARK(BM_GetRow10000)->Unit(benchmark::kMillisecond);

}  // namespace
