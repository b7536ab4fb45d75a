// The loading screen from the role's entry to EnterGame, against the test game server with 300
// items and 60 cards, on the virtual clock (the socket's poll interval costs nothing). The
// reference is the receive path (inflate, decode, parseOut) of the very replies of one loading,
// measured in the same run. Run from the checkout.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "lib/App.h"
#include "lib/Entry.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "net/ReplyReader.h"
#include "net/ServiceMeta.h"
#include "platform/FileUtils.h"
#include "platform/NativeAlert.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "platform/VirtualClock.h"
#include "platform/Zlib.h"
#include "platform/scene/Director.h"
#include "scenes/GameHooks.h"
#include "scenes/LoadingGame.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "scenes/Wiring.h"
#include "sdk/ClientInfo.h"
#include "support/GameServerServlets.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestGameServer.h"

namespace {

namespace fs = std::filesystem;
using qz::Json;

constexpr int kItems = 300;
constexpr int kCards = 60;

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct World {
    World() : servlets(http, game) {
        folder = fs::temp_directory_path() / ("qz_loading_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        defaults = std::make_unique<platform::UserDefault>(folder);
        platform::UserDefault::setShared(defaults.get());
        platform::AudioEngine::setShared(&audio);
        platform::NativeAlert::setShared(&alert);
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        platform::Director::shared().reset();
        platform::Director::shared().attachTo(clock);
        qz::ClientInfo::shared().copyFrom({{"channelName", testsupport::GameServerServlets::kPartner},
                                           {"private_key", testsupport::GameServerServlets::kPrivateKey}});
        qz::ClientInfo::shared().setUpdateServer(http.url("/"));

        Json items = Json::array();
        for (int i = 0; i < kItems; ++i) {
            items.push_back({{"id", 5000 + i}, {"baseOutfit.id", i % 2 ? 90001 : 110004}, {"lapNum", 1 + i % 9}});
        }
        servlets.collection.items = items;
        Json cards = servlets.collection.cards;
        const Json model = cards.back();
        for (int i = static_cast<int>(cards.size()); i < kCards; ++i) {
            Json card = model;
            card["id"] = 100 + i;
            card["baseMercenary.id"] = 180101 + i % 15;
            card["status"] = 0;
            card.erase("isLeader");
            card.erase("indexItem");
            card.erase("position");
            cards.push_back(card);
        }
        servlets.collection.cards = cards;

        qz::Wiring::install();
        // The figure ends where the loading hands over to EnterGame's main city: the city's own build
        // is timed apart. The start-up's own opener still opens it.
        auto openCity = qz::GameHooks::shared().showMainScene;
        qz::GameHooks::shared().showMainScene = [this, openCity] {
            enteredCity = threadCpu();
            serverAtCity = serverCpu;
            openCity();
        };
        qz::Entry::runStage(qz::Entry::kApp);
        frames([] {
            return std::dynamic_pointer_cast<qz::LoginScene>(platform::Director::shared().getRunningScenePtr()) !=
                   nullptr;
        });
        const auto login = std::dynamic_pointer_cast<qz::LoginScene>(platform::Director::shared().getRunningScenePtr());
        qz::UserModels::user()->setUserIdentify("u-42");
        login->load();
        login->onLogin();
        frames([] { return isCity(); });
    }

    static bool isCity() {
        return std::dynamic_pointer_cast<qz::MainScene>(platform::Director::shared().getRunningScenePtr()) != nullptr;
    }
    // Frames until done; the server's own share of the thread's time is kept apart.
    void frames(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            const double before = threadCpu();
            game.pump();
            serverCpu += threadCpu() - before;
            clock.advance(1.0 / 60);
            ++framesRun;
        }
    }

    fs::path folder;
    std::unique_ptr<platform::UserDefault> defaults;
    platform::SilentAudioEngine audio;
    platform::NativeAlert alert;
    platform::VirtualClock clock;
    testsupport::LoopbackHttpServer http;
    testsupport::TestGameServer game;
    testsupport::GameServerServlets servlets;
    double serverCpu = 0;
    double enteredCity = 0, serverAtCity = 0;
    std::int64_t framesRun = 0;
};

World& world() {
    static World shared;
    return shared;
}

// One loading, from the role's entry to EnterGame's opening of the main city, less the server's
// share; the replies it got are kept (service, record) for the reference, and the city's build
// until it runs is added to `city`.
double loadOnce(std::vector<std::pair<std::string, Json>>* replies, double* city = nullptr) {
    World& w = world();
    std::size_t first = w.game.requests().size();
    qz::Callback heard;
    auto* session = qz::SocketController::getInstance();
    std::vector<Json> got;
    if (replies)
        heard = session->bind(qz::SocketController::kGlobal,
                              [&](const qz::Args& a) { got.push_back(qz::arg<Json>(a, 0)); });
    const double server = w.serverCpu;
    const double before = threadCpu();
    qz::LoadingGame::show();
    w.clock.advance(1.0 / 60);
    w.frames([] { return World::isCity(); });
    const double spent = w.enteredCity - before - (w.serverAtCity - server);
    if (city) *city += threadCpu() - w.enteredCity - (w.serverCpu - w.serverAtCity);
    if (replies) {
        session->unbind(qz::SocketController::kGlobal, heard);
        const auto& requests = w.game.requests();
        for (std::size_t i = 0; i < got.size() && first + i < requests.size(); ++i) {
            replies->emplace_back(requests[first + i].service, got[i]);
        }
    }
    return spent;
}

void BM_LoadingAgainstItsReceivePath(benchmark::State& state) {
    World& w = world();
    std::vector<std::pair<std::string, Json>> replies;
    loadOnce(&replies);
    // The scenes end before the statics that the loading made first (the skeletons' use counts)
    // go at exit: ending them at the Director's own destruction freed the skeletons after those.
    static const bool endsAtExit = [] {
        std::atexit([] { platform::Director::shared().reset(); });
        return true;
    }();
    (void)endsAtExit;
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& [service, record] : replies) {
        auto bytes = w.game.frame(service, record);
        frames.emplace_back(bytes.begin() + 4, bytes.end());  // the body, without the length
    }
    const auto schema = qz::ServiceMeta::current();
    qz::ReplyReader reader;

    // What a frame costs with nothing to do (the main city standing), for scale.
    const double idleBefore = threadCpu();
    for (int i = 0; i < 120; ++i) w.clock.advance(1.0 / 60);
    const double idleFrame = (threadCpu() - idleBefore) / 120;

    double loading = 0, receive = 0, city = 0;
    std::int64_t runs = 0;
    const std::int64_t framesBefore = w.framesRun;
    for (auto _ : state) {
        loading += loadOnce(nullptr, &city);
        const double before = threadCpu();
        for (const auto& body : frames) {
            const auto inflated = platform::zlib::inflate(body, 64u << 20);
            reader.recycle(reader.read(inflated, schema));
        }
        receive += threadCpu() - before;
        ++runs;
    }
    state.counters["loading_ms"] = loading / static_cast<double>(runs) * 1e3;
    state.counters["receive_ms"] = receive / static_cast<double>(runs) * 1e3;
    state.counters["city_ms"] = city / static_cast<double>(runs) * 1e3;
    state.counters["replies"] = static_cast<double>(frames.size());
    state.counters["rest_over_receive"] = (loading - receive) / receive;
    state.counters["frames"] = static_cast<double>(w.framesRun - framesBefore) / static_cast<double>(runs);
    state.counters["idle_frame_ms"] = idleFrame * 1e3;
}
BENCHMARK(BM_LoadingAgainstItsReceivePath)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
