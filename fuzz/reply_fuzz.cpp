// Arbitrary bytes as an inflated server frame, read two ways: the schema-directed ReplyReader (one
// for every input, so records of one input are reused by the next) and the generic road
// (amf3::decode, then ServiceHelper::parseOut). They must give the same record or the same error.
// Run from the repository root (the schema is read from res/protocol/services.json), or set
// QZ_ROOT to it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/ReplyReader.h"
#include "net/ServiceHelper.h"
#include "platform/Amf3.h"

namespace {

std::shared_ptr<const qz::ServiceMeta>& schema() {
    static std::shared_ptr<const qz::ServiceMeta> loaded;
    return loaded;
}

// The record in CBOR (strict: integer or floating, string bytes, NaN equal to NaN), or the error.
template <class F>
std::pair<std::optional<std::vector<std::uint8_t>>, std::string> outcome(F&& read) {
    try {
        return {qz::Json::to_cbor(read()), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* root = std::getenv("QZ_ROOT");
    schema() = qz::ServiceMeta::load(std::string(root ? root : ".") + "/" + qz::ServiceMeta::DEFAULT_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qz::ReplyReader reader;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto expected =
        outcome([&] { return qz::ServiceHelper::parseOut(platform::amf3::decode(bytes), *schema()); });
    std::optional<qz::Json> kept;
    const auto got = outcome([&] {
        kept = reader.read(bytes, schema());
        return *kept;
    });
    if (got != expected) std::abort();
    if (kept) reader.recycle(std::move(*kept));
    return 0;
}
