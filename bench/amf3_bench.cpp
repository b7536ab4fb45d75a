// A typical server reply (a bag of 500 item records of 20 fields) through inflate + AMF3 decode,
// against inflate alone; and the encode side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/Amf3.h"
#include "platform/Zlib.h"

namespace {

using platform::Json;
namespace amf3 = platform::amf3;
namespace zlib = platform::zlib;

// The bound handed to each inflate call here: 16 << 20 = 16,777,216 bytes.
constexpr std::size_t kBound = std::size_t{16} << 20;

// itemFields draws an index from 0 to 7, so the list must keep at least eight names.
const char* const kNames[] = {"青铜剑", "玄铁重剑", "龙鳞甲", "凤羽冠", "碧玉戒指", "疾风靴", "灵石", "经验丹"};

// Field values the way the server fills an item record: ids, counts and levels as integers,
// "long" values past 2^28 as doubles, a few strings.
Json itemFields(std::mt19937& rng, int i) {
    // Gives 0 to n - 1. The modulo is done on unsigned values, so the result is not negative; n
    // must be above zero.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The order is shared with kFields in replyOfObjects, which names element f by kFields[f]; a
    // field added or moved here must be added or moved there. A braced list is evaluated left to
    // right, so the draws come in a fixed order and one seed gives the same records each time.
    return Json::array({
        100000 + i,                                                        // id
        2000 + pick(300),                                                  // item id
        kNames[pick(8)],                                                   // name
        1 + pick(99),                                                      // count
        pick(120),                                                         // enhance level
        pick(6),                                                           // quality
        pick(7),                                                           // position
        1700000000000.0 + pick(1 << 30),                                   // obtained at (ms)
        static_cast<double>((std::int64_t{1} << 32) + pick(1 << 20)),      // price
        pick(5000),                                                        // attack
        pick(5000),                                                        // defence
        pick(20000),                                                       // life
        pick(100),                                                         // crit
        pick(100),                                                         // dodge
        "描述" + std::to_string(pick(50)),                                 // description key
        pick(2),                                                           // locked
        pick(10),                                                          // polish count
        pick(3) == 0 ? Json("") : Json("套装" + std::to_string(pick(9))),  // set name
        pick(1000) * 0.25,                                                 // rate
        pick(400),                                                         // sell price
    });
}

// The reply array: [service id, event id, [records]], records as element arrays.
Json replyOfArrays() {
    // The same seed as in replyOfObjects, so both replies hold the same values and differ only in
    // shape.
    std::mt19937 rng(7);
    Json items = Json::array();
    for (int i = 0; i < 500; ++i) items.push_back(itemFields(rng, i));
    // The inner call wraps the list once more: the third element is an array of one element, and
    // that element is the list of 500 records.
    return Json::array({4, 2, Json::array({items})});
}

// The same records as objects with named fields.
Json replyOfObjects() {
    // Needs one name for each element of itemFields, 20 in all, because the loop below indexes it
    // up to the record's size.
    static const char* const kFields[] = {"id",      "itemId", "name",   "count", "strong", "quality", "pos",
                                          "getTime", "price",  "att",    "def",   "hp",     "crit",    "dodge",
                                          "desc",    "lock",   "polish", "suit",  "rate",   "sell"};
    std::mt19937 rng(7);
    Json items = Json::array();
    for (int i = 0; i < 500; ++i) {
        const Json fields = itemFields(rng, i);
        Json record = Json::object();
        for (std::size_t f = 0; f < fields.size(); ++f) record[kFields[f]] = fields[f];
        // Moved, since a copy would duplicate all 20 fields of the record.
        items.push_back(std::move(record));
    }
    return Json::array({4, 2, Json::array({items})});
}

// A light walk, as a reader of the reply does: touch every field once.
std::size_t walk(const Json& value) {
    // The sum has no meaning of its own; it makes the result depend on each value read, so the
    // reads cannot be dropped. Booleans, null and unsigned numbers reach the default case and add
    // 0. An object {"pos": 3} gives 3 for the name's length plus 3 & 1 = 1, so 4.
    switch (value.type()) {
        case Json::value_t::string:
            return value.get_ref<const Json::string_t&>().size();
        case Json::value_t::number_integer:
            return static_cast<std::size_t>(value.get<std::int64_t>() & 1);
        case Json::value_t::number_float:
            return value.get<double>() > 0 ? 1 : 0;
        case Json::value_t::array: {
            std::size_t sum = 0;
            for (const Json& item : value.get_ref<const Json::array_t&>()) sum += walk(item);
            return sum;
        }
        case Json::value_t::object: {
            std::size_t sum = 0;
            // Counting the name's length makes the walk touch the keys too, which the array form
            // does not have.
            for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) sum += name.size() + walk(member);
            return sum;
        }
        default:
            return 0;
    }
}

// The baseline for the decoding cases. Building, encoding and compressing the reply happen before
// the loop and are not timed. The two counters show the compressed and plain sizes side by side.
template <Json (*Make)()>
void BM_Inflate(benchmark::State& state) {
    const std::vector<std::uint8_t> body = amf3::encode(Make());
    const std::vector<std::uint8_t> frame = zlib::deflate(body);
    for (auto _ : state) benchmark::DoNotOptimize(zlib::inflate(frame, kBound));
    // Counts the plain body, not the compressed frame, so the throughput of the inflate, decode
    // and encode cases can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["frame"] = static_cast<double>(frame.size());
    state.counters["body"] = static_cast<double>(body.size());
}

// The reply is local to the iteration, so freeing its tree is part of the measured time;
// BM_InflateDecodeWalkKept leaves that out.
template <Json (*Make)()>
void BM_InflateDecode(benchmark::State& state) {
    const std::vector<std::uint8_t> body = amf3::encode(Make());
    const std::vector<std::uint8_t> frame = zlib::deflate(body);
    for (auto _ : state) {
        const Json reply = amf3::decode(zlib::inflate(frame, kBound));
        benchmark::DoNotOptimize(walk(reply));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The same, with the replies kept and freed outside the timing, as when a model keeps the data.
template <Json (*Make)()>
void BM_InflateDecodeWalkKept(benchmark::State& state) {
    const std::vector<std::uint8_t> body = amf3::encode(Make());
    const std::vector<std::uint8_t> frame = zlib::deflate(body);
    std::vector<Json> kept;
    // Matches the batch size below, so push_back does not reallocate while the clock runs.
    kept.reserve(64);
    for (auto _ : state) {
        kept.push_back(amf3::decode(zlib::inflate(frame, kBound)));
        benchmark::DoNotOptimize(walk(kept.back()));
        // Freeing in batches pays for pausing the timer once per 64 replies instead of once per
        // reply. The price is that up to 64 trees are alive at a time. Replies left from an
        // unfinished batch are freed when the function returns, after the loop.
        if (kept.size() == 64) {
            state.PauseTiming();
            kept.clear();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// Decoding alone, from a body that is already plain. The decoded tree is a temporary, so its
// release is timed, but there is no walk over it.
template <Json (*Make)()>
void BM_Decode(benchmark::State& state) {
    const std::vector<std::uint8_t> body = amf3::encode(Make());
    for (auto _ : state) benchmark::DoNotOptimize(amf3::decode(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The encode side from tree to compressed frame. The tree is built once before the loop, while
// each iteration makes and frees its own body and frame.
template <Json (*Make)()>
void BM_EncodeDeflate(benchmark::State& state) {
    const Json reply = Make();
    std::size_t bodySize = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> body = amf3::encode(reply);
        // Kept for the byte count after the loop, where body no longer exists; each iteration
        // encodes the same tree.
        bodySize = body.size();
        benchmark::DoNotOptimize(zlib::deflate(body));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodySize));
}

// The same without compression, so the difference from BM_EncodeDeflate is the cost of deflate.
template <Json (*Make)()>
void BM_Encode(benchmark::State& state) {
    const Json reply = Make();
    std::size_t bodySize = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> body = amf3::encode(reply);
        bodySize = body.size();
        // Passing the buffer's address makes the encoded bytes count as used, so the work is not
        // optimized away.
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodySize));
}

// The floor for any reader into Json: building (here, copying) and freeing the same tree.
template <Json (*Make)()>
void BM_CopyTree(benchmark::State& state) {
    const Json reply = Make();
    for (auto _ : state) {
        Json copy = reply;
        benchmark::DoNotOptimize(copy);
    }
}

// Each case is registered for both reply shapes under a common prefix, so a filter on "Arrays/" or
// "Objects/" selects one shape. InflateDecodeWalk is the name given to BM_InflateDecode, whose
// loop includes the walk.
BENCHMARK(BM_Inflate<replyOfArrays>)->Name("Arrays/Inflate");
BENCHMARK(BM_CopyTree<replyOfArrays>)->Name("Arrays/CopyTree");
BENCHMARK(BM_InflateDecode<replyOfArrays>)->Name("Arrays/InflateDecodeWalk");
BENCHMARK(BM_InflateDecodeWalkKept<replyOfArrays>)->Name("Arrays/InflateDecodeWalkKept");
BENCHMARK(BM_Decode<replyOfArrays>)->Name("Arrays/Decode");
BENCHMARK(BM_Encode<replyOfArrays>)->Name("Arrays/Encode");
BENCHMARK(BM_EncodeDeflate<replyOfArrays>)->Name("Arrays/EncodeDeflate");
BENCHMARK(BM_Inflate<replyOfObjects>)->Name("Objects/Inflate");
BENCHMARK(BM_CopyTree<replyOfObjects>)->Name("Objects/CopyTree");
BENCHMARK(BM_InflateDecode<replyOfObjects>)->Name("Objects/InflateDecodeWalk");
BENCHMARK(BM_InflateDecodeWalkKept<replyOfObjects>)->Name("Objects/InflateDecodeWalkKept");
BENCHMARK(BM_Decode<replyOfObjects>)->Name("Objects/Decode");
BENCHMARK(BM_Encode<replyOfObjects>)->Name("Objects/Encode");
BENCHMARK(BM_EncodeDeflate<replyOfObjects>)->Name("Objects/EncodeDeflate");

}  // namespace
