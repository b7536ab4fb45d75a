// The CPU cost of showing a whole fight on the battle screen: the engine benchmark's fight (6 vs 6,
// both pets, seed 42, auto on) played by the screen's players at x1, on the virtual clock at 60
// frames a second with the null renderer, against the time the fight is shown for in the same run.
// Goal: at most 1/50 of the shown time. Also reported: the slowest frame.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/GameConfig.h"
#include "lib/Display.h"
#include "lib/RunningSkills.h"
#include "platform/AudioEngine.h"
#include "platform/FileUtils.h"
#include "platform/Scheduler.h"
#include "platform/SilentAudioEngine.h"
#include "platform/VirtualClock.h"
#include "platform/scene/Director.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightController.h"
#include "views/fight/FightSim.h"
#include "views/fight/JsonFightTables.h"
#include "views/fight/JsonGuardSource.h"
#include "views/fight/RecordingEventSink.h"
#include "views/fight/screen/FightView.h"

namespace {

using qz::Json;
using namespace qz::fight;

constexpr double kFrame = 1.0 / 60;

Json read(const std::string& path) {
    // Run from the checkout's root.
    std::ifstream in(path);
    if (!in) throw qz::Error("fight_screen_bench: run from the checkout root; no " + path);
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str());
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The engine benchmark's fixture, its rows given the shipped rows' display columns (poses, sounds,
// projectiles, effect marks) and its cards shipped skeletons. The fixture's own cells win, so the
// fight decided is the same (checked against FightSim on the plain fixture).
class Inputs {
public:
    Inputs()
        : plain(read("tests/data/fight/tables.json")),
          cards(read("tests/data/fight/cards.json")),
          extra(read("tests/data/fight/fight.json")),
          shown(withDisplay(plain)),
          plainTables(plain),
          shownTables(shown),
          plainGuards(cards),
          shownGuards(withBones(cards)) {
        options.heroCards = {1001, 1002, 1003, 1004, 1005, 1006};
        options.enemyTeam = 3001;
        options.pet = extra["pet"];
        options.autoMode = true;
    }
    static Json withDisplay(Json tables) {
        for (auto& [table, rows] : tables.items()) {
            if (table == "attr") continue;
            const Json shipped = read("res/data/" + table + ".json");
            for (auto& [id, row] : rows.items()) {
                if (!shipped.contains(id)) continue;
                Json merged = shipped[id];
                merged.update(row);
                row = std::move(merged);
            }
        }
        return tables;
    }
    static Json withBones(Json cards) {
        const char* bones[] = {"hero_180101", "hero_180102", "npc_190001", "npc_190003", "hero_180102", "npc_190001"};
        int i = 0;
        for (auto& [id, card] : cards.items()) card["bone"] = bones[i++ % 6];
        return cards;
    }
    FightConfig config() const { return FightConfig::fromSystemConfig(extra["system"]); }

    Json plain, cards, extra, shown;
    JsonFightTables plainTables, shownTables;
    JsonGuardSource plainGuards, shownGuards;
    FightSim::Options options;
};

// The screen on the null renderer, the shipped content and a silent audio engine.
class Screen {
public:
    Screen() {
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        platform::AudioEngine::setShared(&audio);
        qz::GameConfig::shared().load();
        auto& director = platform::Director::shared();
        director.reset();
        director.attachTo(clock);
        qz::display::load();
        director.runWithScene(qz::display::newScene());
        clock.advance(kFrame);
        BattleWiring::install();
    }
    platform::SilentAudioEngine audio;
    platform::VirtualClock clock;
};

void BM_FightOnScreen(benchmark::State& state) {
    static const Inputs in;
    static Screen screen;
    FightSim sim(in.plainTables, &in.plainGuards, in.config(), in.options);
    const std::string decided = FightSim::jsonLines(sim.run(42));
    double cpu = 0, shown = 0, slowest = 0;
    long frames = 0;
    std::size_t actions = 0;
    bool same = true;
    for (auto _ : state) {
        state.PauseTiming();
        BattleContext ctx(in.shownTables, &in.shownGuards, in.config());
        ctx.HeroModels.loadWithGuardIds(in.options.heroCards);
        ctx.HeroModels.setFairy(in.options.pet);
        ctx.NpcModels.loadWithTeamId(in.options.enemyTeam);
        ctx.seed(42);
        FightController::is_auto() = true;
        qz::FightView::speedStep() = 1;
        auto [scene, view] = qz::FightView::createScene();
        platform::Director::shared().pushScene(scene);
        screen.clock.advance(kFrame);
        FightLog log;
        RecordingEventSink sink;
        bool ended = false;
        auto& running = qz::RunningSkills::of("SkillController");
        {
            FightController controller(ctx, *view, sink, qz::FightView::playerFactory(), &log);
            controller.onFightEnd = [&] { ended = true; };
            controller.onRoundOut = [&] { ended = true; };
            state.ResumeTiming();
            const double start = cpuSeconds();
            controller.start();
            long n = 0;
            while (!(ended && running.empty()) && n < 60 * 60 * 30) {
                const double before = cpuSeconds();
                screen.clock.advance(kFrame, kFrame);
                slowest = std::max(slowest, cpuSeconds() - before);
                ++n;
            }
            cpu += cpuSeconds() - start;
            shown += static_cast<double>(n) * kFrame;
            frames += n;
            state.PauseTiming();
        }
        actions = 0;
        for (const FightLogEntry& e : log) actions += e.kind == FightLogEntry::Kind::Action;
        same = same && FightSim::jsonLines(log) == decided;
        platform::Director::shared().popScene();
        screen.clock.advance(kFrame);
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["shown_s"] = shown / runs;
    state.counters["cpu_s"] = cpu / runs;
    state.counters["cpu_per_shown"] = shown > 0 ? cpu / shown : 0;
    state.counters["slowest_frame_ms"] = slowest * 1000;
    state.counters["frames"] = static_cast<double>(frames) / runs;
    state.counters["actions"] = static_cast<double>(actions);
    // 1 when the screen decided the engine's list byte for byte.
    state.counters["same_list"] = same ? 1 : 0;
}
BENCHMARK(BM_FightOnScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
