#include "net/ReplyReader.h"

#include <cstring>
#include <utility>

#include "net/ServiceHelper.h"
#include "platform/Amf3.h"
#include "platform/Amf3Reader.h"

namespace qz {

namespace {

// The input is not of the shape the fast road reads: the generic road takes it.
struct NotInShape {};

// Emptied arrays kept for the next lists, and the largest kept.
constexpr std::size_t kKeptLists = 8;
constexpr std::size_t kKeptListCapacity = 16 * 1024;

// std::string's order of a key and a name, quicker for the equal ones a kept record mostly holds.
int compareKey(const std::string& key, const std::string& name) {
    const std::size_t size = key.size();
    if (size != name.size()) return key.compare(name);
    const char* a = key.data();
    const char* b = name.data();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return key.compare(name);
    }
    for (; i < size; ++i) {
        if (a[i] != b[i]) return key.compare(name);
    }
    return 0;
}

}  // namespace

Json ReplyReader::read(std::span<const std::uint8_t> bytes, const std::shared_ptr<const ServiceMeta>& schema,
                       const platform::amf3::Limits& limits) {
    if (schema != schema_) {
        clear();
        schema_ = schema;
    }
    last_ = nullptr;
    try {
        Json reply = readFast(bytes, *schema_, limits);
        dropped_.clear();
        return reply;
    } catch (...) {
        // Whatever went wrong, the generic road decides: the same result or the same error.
        dropped_.clear();
        rows_.clear();
    }
    return ServiceHelper::parseOut(platform::amf3::decode(bytes, limits), *schema_);
}

Json ReplyReader::readFast(std::span<const std::uint8_t> bytes, const ServiceMeta& schema,
                           const platform::amf3::Limits& limits) {
    platform::amf3::Amf3Reader in(bytes, limits);
    const auto count = in.enterDenseArray();
    if (!count || *count <= 2) throw NotInShape{};
    const Json serviceId = in.readValue();
    const Json eventId = in.readValue();
    const GroupMeta* group = nullptr;
    const EventMeta* event = ServiceHelper::replyEvent(serviceId, eventId, schema, group);
    if (!event) throw NotInShape{};
    Json data = readRecord(in, pool(event->outs), event->outsOrder, 0);
    for (std::size_t i = 3; i < *count; ++i) dropped_.push_back(in.readValue());
    in.leaveArray();
    if (in.position() != bytes.size()) throw NotInShape{};
    last_ = &data.get_ref<const Json::object_t&>();
    lastSize_ = in.decodedSize();
    return ServiceHelper::replyOf(std::move(data), *group, *event);
}

Json ReplyReader::readRecord(platform::amf3::Amf3Reader& in, Pool& kept, const std::vector<std::size_t>& order,
                             std::size_t depth) {
    const Layout& layout = *kept.layout;
    const auto count = in.enterDenseArray();
    if (!count) throw NotInShape{};
    while (rows_.size() <= depth) rows_.emplace_back();
    Row& row = rows_[depth];
    if (row.values.size() < layout.size()) row.values.resize(layout.size());
    row.present.assign(layout.size(), 0);
    for (std::size_t i = 0; i < *count; ++i) {
        if (i >= layout.size()) {
            dropped_.push_back(in.readValue());
            continue;
        }
        const FieldMeta& field = layout[i];
        Json& value = row.values[i];
        if (!field.list) {
            in.readInto(value);
            if (field.whole && value.is_number_float()) ServiceHelper::makeWhole(value);
        } else if (const auto elements = in.enterDenseArray()) {
            value = readList(in, *elements, field, depth + 1);
        } else {
            value = in.readValue();
            if (!ServiceHelper::isAbsent(value)) throw NotInShape{};
        }
        // Null and false hold nothing that a reference could name, so they can be left behind.
        row.present[i] = !ServiceHelper::isAbsent(value);
    }
    in.leaveArray();

    // A kept record of the layout. Both it and the present fields are in name order: when it
    // holds exactly those names, the new values swap in and its names are kept; otherwise it
    // is refilled (members are one array, so placing or erasing one by one would move the rest).
    Json record;
    if (kept.records.empty()) {
        record = Json(Json::value_t::object);
    } else {
        record.swap(kept.records.back());
        kept.records.pop_back();
        keptFields_ -= record.size() + 1;
    }
    auto& fields = record.get_ref<Json::object_t&>();
    std::size_t present = 0;
    bool same = true;
    auto slot = fields.begin();
    for (const std::size_t i : order) {
        if (row.present[i] == 0) continue;
        ++present;
        if (!same) continue;
        if (slot == fields.end() || compareKey(slot->first, layout[i].name) != 0) {
            same = false;
        } else {
            ++slot;
        }
    }
    if (same && present == fields.size()) {
        slot = fields.begin();
        for (const std::size_t i : order) {
            if (row.present[i] == 0) continue;
            slot->second.swap(row.values[i]);  // the old value stays in the row until overwritten
            ++slot;
        }
        return record;
    }
    fields.clear();
    fields.reserve(present);
    for (const std::size_t i : order) {
        if (row.present[i] != 0) fields.emplace_hint(fields.end(), layout[i].name, std::move(row.values[i]));
    }
    return record;
}

Json ReplyReader::readList(platform::amf3::Amf3Reader& in, std::size_t count, const FieldMeta& field,
                           std::size_t depth) {
    Json list;
    if (lists_.empty()) {
        list = Json(Json::value_t::array);
    } else {
        list.swap(lists_.back());
        lists_.pop_back();
    }
    auto& items = list.get_ref<Json::array_t&>();
    items.reserve(count);
    Pool& kept = pool(field.meta);
    for (std::size_t i = 0; i < count; ++i) items.push_back(readRecord(in, kept, field.metaOrder, depth));
    in.leaveArray();
    return list;
}

ReplyReader::Pool& ReplyReader::pool(const Layout& layout) {
    Pool& found = pools_[&layout];
    if (!found.layout) {
        found.layout = &layout;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            if (layout[i].list) found.lists.push_back(i);
        }
    }
    return found;
}

void ReplyReader::recycle(Json&& reply) {
    const Json::object_t* last = std::exchange(last_, nullptr);
    if (!last || !reply.is_object()) return;
    const auto data = reply.find("data");
    const auto name = reply.find("service_event");
    if (data == reply.end() || !data->is_object() || &data->get_ref<const Json::object_t&>() != last) return;
    if (name == reply.end() || !name->is_string()) return;
    const std::string& service = name->get_ref<const std::string&>();
    const auto dot = service.find('.');
    const GroupMeta* group = dot == std::string::npos ? nullptr : schema_->group(service.substr(0, dot));
    if (!group) return;
    const auto event = group->events.find(service.substr(dot + 1));
    if (event == group->events.end()) return;
    // Kept records may hold any value of the replies they came from: their sizes bound it.
    if (lastSize_ > MAX_KEPT_BYTES) return;
    if (keptBytes_ + lastSize_ > MAX_KEPT_BYTES) clear();
    keptBytes_ += lastSize_;
    keepRecord(std::move(*data), pool(event->second.outs));
}

void ReplyReader::keepRecord(Json&& record, Pool& into) {
    if (!record.is_object()) return;
    auto& fields = record.get_ref<Json::object_t&>();
    // The records of its lists are kept on their own; reading the record again refills the field.
    for (const std::size_t i : into.lists) {
        const FieldMeta& field = (*into.layout)[i];
        const auto list = fields.find(field.name);
        if (list != fields.end() && list->second.is_array()) keepList(std::move(list->second), field);
    }
    if (keptFields_ + fields.size() + 1 > MAX_KEPT_FIELDS) return;
    keptFields_ += fields.size() + 1;
    into.records.push_back(std::move(record));
}

void ReplyReader::keepList(Json&& list, const FieldMeta& field) {
    auto& items = list.get_ref<Json::array_t&>();
    Pool& into = pool(field.meta);
    for (Json& item : items) keepRecord(std::move(item), into);
    items.clear();
    if (lists_.size() < kKeptLists && items.capacity() <= kKeptListCapacity) lists_.push_back(std::move(list));
}

void ReplyReader::clear() {
    pools_.clear();
    lists_.clear();
    rows_.clear();
    dropped_.clear();
    keptFields_ = 0;
    keptBytes_ = 0;
}

}  // namespace qz
