#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "net/ServiceMeta.h"
#include "platform/Amf3.h"

namespace platform::amf3 {
class Amf3Reader;
}

namespace qz {

// Reads a server frame's inflated bytes into the record that ServiceHelper::parseOut makes of
// amf3::decode's value, without that value in between: the reply values are read by the schema
// straight into named records. Records handed back after their dispatch keep their map nodes
// for the next reply of the same layout, so a steady stream of large replies allocates little.
// Input it cannot read so (an array that is referenced, values of another shape, any error) goes
// through amf3::decode and parseOut: the result, and every error, are theirs.
class ReplyReader {
public:
    // Records kept for reuse hold at most this many fields in all, and what they hold comes from
    // replies of at most this decoded size in all (the decoder's estimate): past it they are dropped.
    static constexpr std::size_t MAX_KEPT_FIELDS = 32 * 1024;
    static constexpr std::size_t MAX_KEPT_BYTES = 16 * 1024 * 1024;

    // Throws what amf3::decode (under `limits`) or parseOut throw.
    Json read(std::span<const std::uint8_t> bytes, const std::shared_ptr<const ServiceMeta>& schema,
              const platform::amf3::Limits& limits = {});
    // Takes back the record that the last read handed out ({data, event_identifier, service_event});
    // any other is left as it is.
    void recycle(Json&& reply);
    void clear();

    std::size_t keptFields() const { return keptFields_; }

private:
    // Records of one layout kept for reuse, and the positions of its list fields.
    struct Pool {
        const Layout* layout = nullptr;
        std::vector<Json> records;
        std::vector<std::size_t> lists;
    };
    // Values of the record being read, by wire position, and which of them are present.
    struct Row {
        std::vector<Json> values;
        std::vector<char> present;
    };

    Json readFast(std::span<const std::uint8_t> bytes, const ServiceMeta& schema, const platform::amf3::Limits& limits);
    Json readRecord(platform::amf3::Amf3Reader& in, Pool& kept, const std::vector<std::size_t>& order,
                    std::size_t depth);
    Json readList(platform::amf3::Amf3Reader& in, std::size_t count, const FieldMeta& field, std::size_t depth);
    Pool& pool(const Layout& layout);
    void keepRecord(Json&& record, Pool& into);
    void keepList(Json&& list, const FieldMeta& field);

    std::shared_ptr<const ServiceMeta> schema_;  // the layouts below point into it
    std::unordered_map<const Layout*, Pool> pools_;
    std::vector<Json> lists_;    // emptied arrays, their capacity kept
    std::deque<Row> rows_;       // one per record depth (a deque: rows stay put while it grows)
    std::vector<Json> dropped_;  // read but not kept: the reader may still refer to them
    std::size_t keptFields_ = 0;
    std::size_t keptBytes_ = 0;
    // The data record of the last read, and its decoded size.
    const Json::object_t* last_ = nullptr;
    std::size_t lastSize_ = 0;
};

}  // namespace qz
