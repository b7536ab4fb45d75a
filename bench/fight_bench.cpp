// Whole fights per second with FightSim (6 vs 6, both pets, seed 42, auto on), against a deep copy
// of the same fight's action list, and the cost of loading both sides.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "views/fight/FightSim.h"
#include "views/fight/JsonFightTables.h"
#include "views/fight/JsonGuardSource.h"

namespace {

using qz::Json;
using namespace qz::fight;

Json fixture(const char* name) {
    // Run from the checkout's root.
    std::ifstream in(std::string("tests/data/fight/") + name);
    if (!in) throw qz::Error(std::string("fight_bench: run from the checkout root; no tests/data/fight/") + name);
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str());
}

class Inputs {
public:
    Inputs() : tables(fixture("tables.json")), guards(fixture("cards.json")), extra(fixture("fight.json")) {
        options.heroCards = {1001, 1002, 1003, 1004, 1005, 1006};
        options.enemyTeam = 3001;
        options.pet = extra["pet"];
        options.autoMode = true;
    }
    JsonFightTables tables;
    JsonGuardSource guards;
    Json extra;
    FightSim::Options options;
    FightConfig config() const { return FightConfig::fromSystemConfig(extra["system"]); }
};

const Inputs& inputs() {
    static const Inputs in;
    return in;
}

void BM_FightSim(benchmark::State& state) {
    const Inputs& in = inputs();
    FightSim sim(in.tables, &in.guards, in.config(), in.options);
    for (auto _ : state) benchmark::DoNotOptimize(sim.run(42));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FightSim);

void BM_CopyActionList(benchmark::State& state) {
    const Inputs& in = inputs();
    FightSim sim(in.tables, &in.guards, in.config(), in.options);
    const FightLog actions = sim.run(42);
    for (auto _ : state) {
        FightLog copy = actions;
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyActionList);

// The same list in its JSON form (what the golden files hold), made and copied.
void BM_ActionListAsJson(benchmark::State& state) {
    const Inputs& in = inputs();
    FightSim sim(in.tables, &in.guards, in.config(), in.options);
    const FightLog actions = sim.run(42);
    for (auto _ : state) benchmark::DoNotOptimize(FightLogEntry::toJson(actions));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ActionListAsJson);

void BM_LoadBothSides(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        FightSim sim(in.tables, &in.guards, in.config(), in.options);
        benchmark::DoNotOptimize(&sim);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadBothSides);

}  // namespace
