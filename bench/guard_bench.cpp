/*
 * Times two operations on a store of 200 cards: recalculating the attributes of all of them, and
 * refreshing the store from records whose attributes are already calculated. Both cases share one
 * static Collection, built on first use, which points the platform singletons at its own members,
 * sets up the model stores, fills them and recalculates once. The attributes it saves at that
 * point are the input of the refresh case. Both cases report cards as items, so their rates
 * compare directly.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "lib/App.h"
#include "lib/AppHooks.h"
#include "models/DestinyModels.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "data/GameConfig.h"
#include "models/GuardModels.h"
#include "data/ModelRegistry.h"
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
using qz::EmbattleModels;
using qz::EquipModels;
using qz::GuardModels;
using qz::Json;

// Empty because the Model template, given the type itself, supplies the store and record
// functions; the Collection passes the model's name and fields to setup.
class Account : public qz::Model<Account> {};
class Treasures : public qz::Model<Treasures> {};

constexpr int kCards = 200;
constexpr int kPieces = 1000;

// 200 cards: the leader at destiny 3, six members wearing four pieces of one suit and two
// treasures each, a combatant pet, talents and relations on every card, 1,000 pieces held.
struct Collection {
    Collection() {
        folder = fs::temp_directory_path() / ("qz_guard_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        defaults = std::make_unique<platform::UserDefault>(folder);
        // The platform singletons get plain pointers to members here, so the Collection must stay
        // at one address while they are in use; the static in collection() sees to that.
        platform::UserDefault::setShared(defaults.get());
        platform::AudioEngine::setShared(&audio);
        platform::NativeAlert::setShared(&alert);
        platform::Director::shared().attachTo(clock);
        Account::setup("UserModels", {"id"});
        account = Account::create({{"id", "me"}});
        qz::AppHooks::shared().user = [this] { return qz::RecordPtr(account); };
        qz::App::load();
        qz::GameConfig::shared().load();
        qz::app().socket = &session;
        qz::RoleModels::setup();
        qz::RoleModels::create({{"id", 7}, {"level", 40}, {"destinyLv", 3}});
        qz::RoleModels::first()->enterGame();
        session.answer({{"level", 40}, {"destinyLv", 3}});

        GuardModels::setup();
        EquipModels::setup();
        EmbattleModels::setup();
        qz::DestinyModels::setup();
        qz::DestinyModels::load();
        Treasures::setup("TreasureModels", {"id", "baseOutfit.id", "position", "base_outfit_type"});
        qz::ModelHooks kind;
        kind.store = [] { return Treasures::store(); };
        qz::ModelRegistry::registerKind("treasure", kind);
        // Fixed values that ignore the treasure record: k of 1 gives atk 40 and crit 5, any other
        // k gives hp 0.05.
        GuardModels::hooks().treasureUpInfo = [](const qz::Record&, int k) {
            return k == 1 ? Json{{"atk", 40}, {"crit", 5}} : Json{{"hp", 0.05}};
        };
        GuardModels::hooks().combatantUpInfo = [] { return std::optional<Json>(Json{{"sp", 6}}); };

        Json pieces = Json::array();
        // The first 24 pieces are worn, four to a position with one of each config: i = 5 gives id
        // 6, config 210001, strongNum 5 and position 2. The other 976 have position 0.
        const int configs[] = {200001, 210001, 220001, 230001};
        for (int i = 0; i < kPieces; ++i)
            pieces.push_back({{"id", 1 + i},
                              {"baseOutfit.id", configs[i % 4]},
                              {"strongNum", i % 10},
                              {"position", i < 24 ? 1 + i / 4 : 0}});
        EquipModels::refresh(pieces);
        for (const auto& item : EquipModels::all()) item->setStrongNum(item->get("strongNum").get<double>());
        Json treasures = Json::array();
        for (int slot = 1; slot <= 6; ++slot) {
            treasures.push_back({{"id", 100 * slot}, {"position", slot}, {"base_outfit_type", 6}});
            treasures.push_back({{"id", 100 * slot + 1}, {"position", slot}, {"base_outfit_type", 7}});
        }
        Treasures::refresh(treasures);

        Json cards = Json::array();
        cards.push_back({{"id", 1}, {"baseMercenary.id", 180001}, {"isLeader", 1}, {"level", 40}, {"name", "我"}});
        for (int i = 1; i < kCards; ++i) {
            // For example, i = 6 gives id 7, baseMercenary.id 180107, level 7, realm 0 and
            // position 6, while i = 7 gets no position. Positions 1 to 6 are the ones the worn
            // pieces and the treasures carry.
            Json card = {{"id", 1 + i}, {"baseMercenary.id", 180101 + i % 15}, {"level", 1 + i % 60}, {"realm", i % 3}};
            if (i <= 6) {
                card["status"] = 1;
                card["indexItem"] = i;
                card["position"] = i;
            }
            cards.push_back(card);
        }
        GuardModels::refresh(cards);
        // These rows repeat the id, position and baseMercenary.id of the six placed cards, so a
        // change to the formulas in the loop above must be made here too.
        for (int i = 1; i <= 6; ++i)
            EmbattleModels::create({{"id", 1 + i},
                                    {"status", 1},
                                    {"indexItem", i},
                                    {"position", i},
                                    {"baseMercenary.id", 180101 + i % 15}});
        GuardModels::reCalcAll();
        // Saved after reCalcAll, so the records hold calculated attributes.
        for (const auto& card : GuardModels::all()) finished.push_back(card->attributes());
    }

    fs::path folder;
    std::unique_ptr<platform::UserDefault> defaults;
    platform::SilentAudioEngine audio;
    platform::NativeAlert alert;
    platform::VirtualClock clock;
    testsupport::RecordingSession session;
    Account::Ptr account;
    Json finished = Json::array();
};

Collection& collection() {
    static Collection shared;
    return shared;
}

void BM_ClassReCalc(benchmark::State& state) {
    // Called for its effect: the data is built before the timed loop starts, so setup is not
    // counted.
    collection();
    for (auto _ : state) GuardModels::reCalcAll();
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_ClassReCalc)->Unit(benchmark::kMillisecond);

void BM_PlainRefresh(benchmark::State& state) {
    const Json& finished = collection().finished;
    for (auto _ : state) GuardModels::refresh(finished, {{"clear", true}});
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_PlainRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
