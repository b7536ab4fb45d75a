/*
 * Times the item store's load of a 2,000-stack reply against a plain refresh with the attributes
 * that such a load left behind. client() boots the application once, with a role in the game and a
 * session answered by hand; itemBag() builds on it, makes the reply and performs the first load.
 * Both are created on first use, outside the timed loops, and shared by the benchmarks that
 * follow.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "models/GuardModels.h"
#include "models/NatureModels.h"
#include "models/RoleModels.h"
#include "platform/FileUtils.h"
#include "platform/NativeAlert.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "platform/VirtualClock.h"
#include "platform/scene/Director.h"
#include "support/RecordingSession.h"

// Run from the checkout: the shipped tables under res/data.
namespace {

namespace fs = std::filesystem;
using qz::Json;

// A record with only an id, returned by the user hook that Client installs.
class Account : public qz::Model<Account> {};

// The application object with a role in the game and a session the benchmarks answer by hand.
struct Client {
    // Paths, defaults, audio, alert and clock are installed before the application and its
    // configuration load. The session is connected before the role enters the game, because that
    // step's request is answered through it.
    Client() {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("qz_bag_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        defaults = std::make_unique<platform::UserDefault>(folder);
        platform::UserDefault::setShared(defaults.get());
        platform::AudioEngine::setShared(&audio);
        platform::NativeAlert::setShared(&alert);
        platform::Director::shared().attachTo(clock);
        Account::setup("UserModels", {"id"});
        account = Account::create({{"id", "me"}});
        // Captures this, and the setters around it take addresses of members, so a Client must not
        // be moved or destroyed while the application is in use; client() therefore keeps it in a
        // static.
        qz::AppHooks::shared().user = [this] { return qz::RecordPtr(account); };
        qz::App::load();
        qz::GameConfig::shared().load();
        qz::app().socket = &session;
        qz::RoleModels::setup();
        qz::RoleModels::create({{"id", 7}, {"level", 40}});
        qz::RoleModels::first()->enterGame();
        // Answers the request that enterGame() has just made, so the role is in the game before a
        // benchmark starts.
        session.answer({{"level", 40}});
    }

    fs::path folder;
    std::unique_ptr<platform::UserDefault> defaults;
    platform::SilentAudioEngine audio;
    platform::NativeAlert alert;
    platform::VirtualClock clock;
    testsupport::RecordingSession session;
    Account::Ptr account;
};

Client& client() {
    static Client shared;
    return shared;
}

// --- the item bag: a 2,000-stack reply ---------------------------------------------------------------

constexpr int kStacks = 2000;

struct ItemBag {
    ItemBag() {
        // Called for its effect alone: the application and session must exist before the store is
        // set up.
        client();
        qz::NatureModels::setup();
        // The 15 ids are dealt out in turn: 2,000 = 15 * 133 + 5, so the first five get 134 stacks
        // and the others 133. Counts run from 1 to 99 and start again, and every second stack is
        // bound.
        const int configs[] = {90001,  100001, 110004, 110005, 110011, 110013, 150001, 150002,
                               150003, 170001, 170002, 170003, 170004, 170101, 170102};
        Json list = Json::array();
        for (int i = 0; i < kStacks; ++i)
            list.push_back(
                {{"id", 1 + i}, {"baseOutfit.id", configs[i % 15]}, {"lapNum", 1 + i % 99}, {"bound", i % 2}});
        reply = {{"message", 1}, {"size", 2500}, {"outfitList", list}};
        load();
        // Saved after the answer, so BM_NaturePlainRefresh gets records in the form the store
        // itself produced.
        for (const auto& item : qz::NatureModels::all()) finished.push_back(item->attributes());
    }
    void load() {
        qz::NatureModels::load();
        client().session.answer(reply);
    }

    Json reply;
    Json finished = Json::array();
};

ItemBag& itemBag() {
    static ItemBag shared;
    return shared;
}

void BM_NatureLoad(benchmark::State& state) {
    ItemBag& bag = itemBag();
    for (auto _ : state) {
        // Empties the store so that each load starts from nothing; the deletion is inside the loop
        // and is timed as well.
        qz::NatureModels::deleteAll();
        bag.load();
    }
    state.SetItemsProcessed(state.iterations() * kStacks);
}
BENCHMARK(BM_NatureLoad)->Unit(benchmark::kMillisecond);

void BM_NaturePlainRefresh(benchmark::State& state) {
    const Json& finished = itemBag().finished;
    // The same number of records, but without a request, an answer or the handling of the reply,
    // so the gap to BM_NatureLoad is the cost of those.
    for (auto _ : state) qz::NatureModels::refresh(finished, {{"clear", true}});
    state.SetItemsProcessed(state.iterations() * kStacks);
}
BENCHMARK(BM_NaturePlainRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
