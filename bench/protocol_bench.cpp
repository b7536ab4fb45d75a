// Two typical replies (a bag of 500 item records, a world boss ranking of 5,000) through the
// client's receive path, against inflating the same frame alone; and the server-side encode.
#include <benchmark/benchmark.h>

#include "net/GameSocket.h"
#include "net/ServiceHelper.h"
#include "platform/Amf3.h"
#include "platform/Zlib.h"
#include "support/TestGameServer.h"

namespace {

using qz::Json;

// Loaded once and owned by the static until the program ends, which is what lets BM_ReceivePath
// point to it without owning it.
const qz::ServiceMeta& schema() {
    static const auto meta = qz::ServiceMeta::load(qz::ServiceMeta::DEFAULT_PATH);
    return *meta;
}

Json bagReply() {
    Json items = Json::array();
    // Values depend on i alone, so the record is the same on each run. They include large, zero
    // and negative numbers: id 100000000000 does not fit AMF3's 29-bit integer, and hpRecord runs
    // from -25 to 24.
    for (int i = 0; i < 500; ++i) {
        items.push_back({{"id", 100000000000LL + i},     {"baseOutfit.id", 210001 + i % 40},
                         {"lapNum", 1 + i % 9},          {"position", i % 7},
                         {"strongNum", i % 120},         {"bound", 0},
                         {"strongCoinSum", 15000 * i},   {"strongExp", i * 3},
                         {"refineNum", i % 5},           {"hpRecord", i % 50 - 25},
                         {"attackRecord", i % 30},       {"defenseRecord", i % 20},
                         {"magicDefenseRecord", i % 10}, {"speedRecord", 0},
                         {"hurtRecord", i % 4},          {"avoidHurtRecord", i % 3},
                         {"hpNext", -(i % 9)},           {"attackNext", i % 6},
                         {"defenseNext", i % 8},         {"magicDefenseNext", i % 2}});
    }
    // size is a field of its own and does not give the length of outfitList, which is 500.
    return {{"message", 1}, {"size", 600}, {"outfitList", items}, {"roleCoin", 123456789012LL}};
}

Json ranksReply() {
    Json ranks = Json::array();
    for (int i = 0; i < 5000; ++i) {
        static const char* const kNames[] = {"云中鹤", "李寻欢", "小龙女", "独孤求败", "令狐冲"};
        // Names repeat after 5 * 97 = 485 rows, so row 485 is named like row 0. harmValue falls
        // from 4000000000 to 500700000 in the last row; LL keeps the product 700000 * 4999 from
        // overflowing a 32-bit int.
        ranks.push_back({{"name", std::string(kNames[i % 5]) + std::to_string(i % 97)},
                         {"harmValue", 4000000000LL - 700000LL * i},
                         {"rank", i + 1},
                         {"roleId", 10000 + i}});
    }
    return {{"message", 1},
            {"currentHp", 8000000000LL},
            {"maxHp", 9000000000LL},
            {"currentRank", 17},
            {"rank", 17},
            {"currentRoleName", "李寻欢"},
            {"currentHarmValue", 31000000},
            {"ranks", ranks},
            {"roleCoin", 123456789012LL}};
}

// stream views bytes inside whole, so a copied Frame would still look into the one it was copied
// from. Users therefore take a reference from frame().
struct Frame {
    testsupport::TestGameServer::Bytes whole;  // length + zlib stream
    std::span<const std::uint8_t> stream;
    std::size_t inflated = 0;
};

// Looks the service up in the schema, takes the record's values by the event's outs, packs them
// behind the group and event ids, and inflates the result once to learn its size.
Frame makeFrame(const char* service, const Json& record) {
    Frame made;
    const auto info = qz::ServiceHelper::getMeta(service, schema());
    made.whole = testsupport::TestGameServer::frameOf(
        Json::array({info.group->id, info.event->id, testsupport::TestGameServer::valuesOf(record, info.event->outs)}));
    // Set once whole has its final bytes, since assigning whole later would leave the view
    // dangling. Skipping 4 bytes drops the length.
    made.stream = std::span<const std::uint8_t>(made.whole).subspan(4);
    made.inflated = platform::zlib::inflate(made.stream, qz::GameSocket::MAX_INFLATED).size();
    return made;
}

// The bag of 500 item records of 20 fields, and the world boss ranking of 5,000 records of 4.
enum Reply { kBag, kRanks };
// Indexed by Reply, so the order here must follow the enum.
constexpr const char* kServices[] = {"BAG.openBag", "WORLDBOSS.refreshData"};

// The first call builds both frames, whichever reply is asked for. The decoding cases call it
// before their timed loop, which keeps that cost out.
const Frame& frame(Reply reply = kBag) {
    static const Frame bag = makeFrame(kServices[kBag], bagReply());
    static const Frame ranks = makeFrame(kServices[kRanks], ranksReply());
    return reply == kBag ? bag : ranks;
}

// The reference of each case: inflating its frame alone.
void BM_InflateOnly(benchmark::State& state, Reply reply) {
    const Frame& f = frame(reply);
    for (auto _ : state) benchmark::DoNotOptimize(platform::zlib::inflate(f.stream, qz::GameSocket::MAX_INFLATED));
    // Throughput counts inflated bytes, not the compressed ones, so the cases of one reply share a
    // base and their rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.inflated));
    state.counters["frame_bytes"] = static_cast<double>(f.whole.size());
}

// The generic road: inflate, decode the whole tree, then parseOut.
void BM_DecodeReply(benchmark::State& state, Reply reply) {
    const Frame& f = frame(reply);
    for (auto _ : state) {
        const auto bytes = platform::zlib::inflate(f.stream, qz::GameSocket::MAX_INFLATED);
        benchmark::DoNotOptimize(qz::ServiceHelper::parseOut(platform::amf3::decode(bytes), schema()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.inflated));
}

void BM_Amf3DecodeOnly(benchmark::State& state, Reply reply) {
    const Frame& f = frame(reply);
    // Inflated once ahead of the loop, so that decoding alone is timed.
    const auto bytes = platform::zlib::inflate(f.stream, qz::GameSocket::MAX_INFLATED);
    for (auto _ : state) benchmark::DoNotOptimize(platform::amf3::decode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.inflated));
}

void BM_ParseOutOnly(benchmark::State& state) {
    const Frame& f = frame();
    const Json array = platform::amf3::decode(platform::zlib::inflate(f.stream, qz::GameSocket::MAX_INFLATED));
    for (auto _ : state) {
        // A fresh copy is needed in each pass because the call below moves from it; the pause
        // keeps the copying out of the figure.
        state.PauseTiming();
        Json copy = array;  // parseOut takes the decoded array over
        state.ResumeTiming();
        benchmark::DoNotOptimize(qz::ServiceHelper::parseOut(std::move(copy), schema()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.inflated));
}

// The receive path: GameSocket's frame loop, inflate, the schema-directed read and the dispatch,
// as the poll hands the frame over.
void BM_ReceivePath(benchmark::State& state, Reply reply) {
    const Frame& f = frame(reply);
    // The deleter does nothing because the static in schema() owns the object; a default one would
    // delete it when the socket lets go.
    qz::GameSocket game({}, std::shared_ptr<const qz::ServiceMeta>(&schema(), [](const qz::ServiceMeta*) {}));
    std::size_t seen = 0;
    game.listenServiceEvent(kServices[reply], [&](qz::GameSocket&, const Json& record) { seen += record.size(); });
    game.bind(qz::GameSocket::EVENT_IDLE, [] {});
    // Passes whole rather than stream, as the socket's frame loop needs the length in front. The
    // socket is reused between passes, so each call must hand over a complete frame.
    for (auto _ : state) game.onData(f.whole);
    benchmark::DoNotOptimize(seen);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.inflated));
}

void BM_EncodeReply(benchmark::State& state) {
    const Json record = bagReply();
    const auto info = qz::ServiceHelper::getMeta("BAG.openBag", schema());
    for (auto _ : state) {
        // valuesOf runs inside the loop, so picking the values out of the record is timed along
        // with the encoding.
        benchmark::DoNotOptimize(testsupport::TestGameServer::frameOf(Json::array(
            {info.group->id, info.event->id, testsupport::TestGameServer::valuesOf(record, info.event->outs)})));
    }
    // The frame holds this same bag record, so its inflated size fits here too. If no earlier case
    // has built the frames, they are built now, after the loop has stopped the clock.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame().inflated));
}

// Within each reply the inflate reference is registered first, so its row comes ahead of the cases
// measured against it.
BENCHMARK_CAPTURE(BM_InflateOnly, bag, kBag);
BENCHMARK_CAPTURE(BM_ReceivePath, bag, kBag);
BENCHMARK_CAPTURE(BM_DecodeReply, bag, kBag);
BENCHMARK_CAPTURE(BM_Amf3DecodeOnly, bag, kBag);
BENCHMARK(BM_ParseOutOnly);
BENCHMARK_CAPTURE(BM_InflateOnly, ranks, kRanks);
BENCHMARK_CAPTURE(BM_ReceivePath, ranks, kRanks);
BENCHMARK_CAPTURE(BM_DecodeReply, ranks, kRanks);
BENCHMARK_CAPTURE(BM_Amf3DecodeOnly, ranks, kRanks);
BENCHMARK(BM_EncodeReply);

}  // namespace
