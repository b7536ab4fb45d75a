#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "net/FrameReader.h"
#include "net/GameSocket.h"
#include "net/ReplyReader.h"
#include "net/ServiceHelper.h"
#include "platform/Amf3.h"
#include "platform/Zlib.h"
#include "support/TestGameServer.h"

namespace {

using qz::Json;
using Bytes = std::vector<std::uint8_t>;

// What a read gives: the record, or the error's text.
struct Outcome {
    std::optional<Json> record;
    std::string error;
};

// Equal records, strictly: types (integer or floating), bytes of strings, NaN the same as NaN.
bool same(const Outcome& a, const Outcome& b) {
    if (a.record.has_value() != b.record.has_value()) return false;
    if (!a.record) return a.error == b.error;
    return Json::to_cbor(*a.record) == Json::to_cbor(*b.record);
}

std::string show(const Outcome& o) {
    return o.record ? o.record->dump(-1, ' ', false, Json::error_handler_t::replace) : "error: " + o.error;
}

template <class F>
Outcome outcome(F&& read) {
    try {
        return {read(), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

// The generic road the reader must agree with: decode the whole value, then parseOut.
Outcome reference(const Bytes& bytes, const qz::ServiceMeta& schema) {
    return outcome([&] { return qz::ServiceHelper::parseOut(platform::amf3::decode(bytes), schema); });
}

// Reads through `reader` and hands the record back, as GameSocket does after the dispatch, so the
// next read reuses its records.
Outcome readAndRecycle(qz::ReplyReader& reader, const Bytes& bytes,
                       const std::shared_ptr<const qz::ServiceMeta>& schema) {
    Outcome got = outcome([&] { return reader.read(bytes, schema); });
    Outcome copy = got;
    if (got.record) reader.recycle(std::move(*got.record));
    return copy;
}

Bytes fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The inflated bodies of the frame fuzzer's inputs (a chunk size byte, then the server's stream).
std::vector<Bytes> frameBodies(const Bytes& input) {
    std::vector<Bytes> bodies;
    if (input.empty()) return bodies;
    qz::FrameReader frames;
    frames.append(std::span<const std::uint8_t>(input).subspan(1));
    try {
        while (auto body = frames.take()) bodies.push_back(platform::zlib::inflate(*body, 1 << 20));
    } catch (const std::exception&) {
    }
    return bodies;
}

std::vector<std::pair<std::string, Bytes>> corpusInputs() {
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (const char* dir : {"fuzz/corpus/reply_fuzz", "fuzz/corpus/amf3_fuzz", "fuzz/corpus/frame_fuzz"}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const Bytes bytes = fileBytes(entry.path());
            if (std::string(dir).ends_with("frame_fuzz")) {
                for (const Bytes& body : frameBodies(bytes)) inputs.emplace_back(entry.path().string(), body);
            } else {
                inputs.emplace_back(entry.path().string(), bytes);
            }
        }
    }
    return inputs;
}

// Cuts and byte changes spread over the input, so every corpus entry also yields broken replies.
std::vector<Bytes> variants(const Bytes& input) {
    std::vector<Bytes> out = {input};
    const std::size_t step = std::max<std::size_t>(1, input.size() / 48);
    for (std::size_t at = 0; at < input.size(); at += step) {
        out.emplace_back(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at));
        for (const std::uint8_t b : {0x00, 0x01, 0x02, 0x06, 0x09, 0x0a, 0xff}) {
            Bytes changed = input;
            changed[at] = b;
            out.push_back(std::move(changed));
        }
    }
    return out;
}

std::shared_ptr<const qz::ServiceMeta> shippedSchema() {
    static const auto schema = qz::ServiceMeta::load(qz::ServiceMeta::DEFAULT_PATH);
    return schema;
}

TEST(ReplyReader, ReadsTheCorporaAndTheirBrokenVariantsAsTheGenericRoadDoes) {
    const auto schema = shippedSchema();
    qz::ReplyReader reader;  // one for all, so records of one input are reused by the next
    std::size_t records = 0;
    for (const auto& [name, input] : corpusInputs()) {
        for (const Bytes& bytes : variants(input)) {
            const Outcome expected = reference(bytes, *schema);
            const Outcome got = readAndRecycle(reader, bytes, schema);
            ASSERT_TRUE(same(got, expected))
                << name << " (" << bytes.size() << " bytes)\n got " << show(got) << "\n want " << show(expected);
            records += expected.record.has_value();
        }
    }
    EXPECT_GT(records, 20u);  // the corpora hold readable replies, not only errors
    EXPECT_GT(reader.keptFields(), 0u);
}

// A schema of its own: a list of records holding a list, and text and number fields.
std::shared_ptr<const qz::ServiceMeta> ownSchema() {
    static const auto schema = qz::ServiceMeta::fromJson(Json::parse(R"({
      "BAG": {"id": 4,
        "openBag": {"id": 0, "outs": [
          {"name": "message", "vtype": "int"},
          {"name": "items", "vtype": "Object[]", "meta": [
             {"name": "id", "vtype": "long"}, {"name": "name", "vtype": "String"},
             {"name": "bound", "vtype": "boolean"}, {"name": "rate", "vtype": "double"},
             {"name": "parts", "vtype": "Object[]", "meta": [{"name": "n", "vtype": "int"}]},
             {"name": "extra", "vtype": "Object"}]},
          {"name": "title", "vtype": "String"}]}}
    })"));
    return schema;
}

Bytes reply(const Json& values) {
    return platform::amf3::encode(Json::array({4, 0, values}));
}

TEST(ReplyReader, ReusedRecordsHoldExactlyTheFieldsOfTheNextReply) {
    // Each reply changes which fields are present, their types and the number of records, so a
    // reused record must lose, gain and retype fields.
    const std::vector<Json> replies = {
        Json::parse(R"([1, [[1, "a", true, 0.5, [[1], [2]], {"k": 1}], [2, "b", true, 1.5, [], null]], "t"])"),
        Json::parse(
            R"([1, [[3.0, null, false, 2, [[3]], null], [4, "a long name past the short-string size"]], null])"),
        Json::parse(R"([2, [[5, "c", true, 1e300, null, [1, 2]], [6, "d"], [7, "e", true, 0.25, [[4], [5], [6]]]]])"),
        Json::parse(R"([0, [], "t2"])"),
        Json::parse(R"([1, [[8, "f", true, 0.5, [[7]], {"k": 2}, "beyond the layout"]], "t3", 9])"),
        Json::parse(R"([1, [[9, "g", true, 0.5, [[7]], {"k": 2}]], "t4"])"),
    };
    qz::ReplyReader reader;
    for (int round = 0; round < 2; ++round) {
        for (const Json& values : replies) {
            const Bytes bytes = reply(values);
            const Outcome expected = reference(bytes, *ownSchema());
            ASSERT_TRUE(expected.record) << expected.error;
            const Outcome got = readAndRecycle(reader, bytes, ownSchema());
            EXPECT_TRUE(same(got, expected)) << values.dump() << "\n got " << show(got) << "\n want " << show(expected);
        }
    }
    EXPECT_GT(reader.keptFields(), 0u);
}

TEST(ReplyReader, KeepsTheDecodeBoundsAndItsOwnRetentionBound) {
    qz::ReplyReader reader;
    // Nesting past the bound inside a field (written by hand: the encoder refuses it).
    Bytes tooDeep = platform::amf3::encode(Json::array({4, 0, {1, {{1, "a", true, 0.5, nullptr, 7}}}}));
    tooDeep.resize(tooDeep.size() - 2);  // the last field (7), replaced by 80 nested arrays
    for (int i = 0; i < 80; ++i) tooDeep.insert(tooDeep.end(), {0x09, 0x03, 0x01});
    tooDeep.push_back(0x01);
    const Outcome deepOutcome = outcome([&] { return reader.read(tooDeep, ownSchema()); });
    EXPECT_FALSE(deepOutcome.record);
    EXPECT_NE(deepOutcome.error.find("nesting deeper than 64 levels"), std::string::npos) << deepOutcome.error;
    EXPECT_TRUE(same(deepOutcome, reference(tooDeep, *ownSchema())));

    // The output bound, as the caller sets it.
    const platform::amf3::Limits tight{.maxDepth = platform::amf3::kMaxDepth, .maxOutput = 256};
    const Bytes wide = reply({1, {{1, "a", true}, {2, "b", true}, {3, "c", true}, {4, "d", true}}});
    const Outcome bounded = outcome([&] { return reader.read(wide, ownSchema(), tight); });
    EXPECT_NE(bounded.error.find("over the bound of 256 bytes"), std::string::npos) << show(bounded);
    EXPECT_TRUE(same(bounded, outcome([&] {
                         return qz::ServiceHelper::parseOut(platform::amf3::decode(wide, tight), *ownSchema());
                     })));
    EXPECT_TRUE(outcome([&] { return reader.read(wide, ownSchema()); }).record);

    Json items = Json::array();
    for (int i = 0; i < 20000; ++i) items.push_back({i, "n", true});
    readAndRecycle(reader, reply({1, items}), ownSchema());
    EXPECT_LE(reader.keptFields(), qz::ReplyReader::MAX_KEPT_FIELDS);
    EXPECT_GT(reader.keptFields(), qz::ReplyReader::MAX_KEPT_FIELDS / 2);

    // Only the record of the last read is taken back.
    qz::ReplyReader other;
    other.recycle(*reference(reply({1, items}), *ownSchema()).record);
    EXPECT_EQ(other.keptFields(), 0u);
}

TEST(ReplyReader, GameSocketHandsEveryListenerTheRecordOfItsOwnFrame) {
    // Pushes of one layout, one after the other: the records of each frame are reused
    // by the next, but only once its callback and listeners are done with them.
    const auto schema = shippedSchema();
    qz::GameSocket game({}, schema);
    const auto info = qz::ServiceHelper::getMeta("WORLDBOSS.refreshData", *schema);
    const std::vector<Json> records = {
        {{"message", 1}, {"ranks", {{{"name", "甲"}, {"rank", 1}}, {{"name", "乙"}, {"harmValue", 5.0e9}}}}},
        {{"message", 1}, {"currentRoleName", "丙"}, {"ranks", {{{"rank", 2}, {"roleId", 7}}}}},
        {{"message", 1}, {"ranks", Json::array()}},
        {{"message", 1}, {"ranks", {{{"name", "丁"}, {"rank", 3}, {"roleId", 8}}, {{"name", "戊"}}}}},
    };
    std::vector<Json> seen;
    game.listenServiceEvent("WORLDBOSS.refreshData",
                            [&](qz::GameSocket&, const Json& record) { seen.push_back(record); });
    std::vector<Json> expected;
    for (const Json& record : records) {
        const Json array = Json::array(
            {info.group->id, info.event->id, testsupport::TestGameServer::valuesOf(record, info.event->outs)});
        expected.push_back(qz::ServiceHelper::parseOut(array, *schema)["data"]);
        game.onData(testsupport::TestGameServer::frameOf(array));
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(Json::to_cbor(seen[i]), Json::to_cbor(expected[i])) << i;
}

}  // namespace
