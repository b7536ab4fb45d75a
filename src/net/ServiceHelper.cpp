/*
 * Turns service names and argument records into request arrays, and decoded reply arrays into
 * named records, both by the positions that the schema's layouts give. A request goes through
 * getMeta and then makeIn. A reply goes through parseOut, which finds the event by its ids with
 * replyEvent, has readValues build the data record and wraps that with replyOf. No state is kept
 * between calls, but a ServiceInfo points into the schema, which must outlive it.
 */
#include "net/ServiceHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::ServiceHelper {

namespace {

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

Json asWhole(const Json& value) {
    Json whole = value;
    makeWhole(whole);
    return whole;
}

std::string text(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// A whole number stored as a double becomes an integer, so the encoder picks the integer form
// when it fits and a "long" beyond it keeps every digit as a double.
void makeWhole(Json& value) {
    if (!value.is_number_float()) return;
    const double d = value.get<double>();
    // The bound lies just under 2^53, so a double that passes is an exact integer and the cast
    // cannot overflow: 3.0 becomes 3, while 3.5 and 1e16 stay doubles.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) value = static_cast<long long>(d);
}

std::string eventIdentifier(long long serviceId, long long eventId) {
    return std::to_string(serviceId) + "__" + std::to_string(eventId);
}

ServiceInfo getMeta(std::string_view name, const ServiceMeta& schema) {
    const std::string_view whole = trim(name);
    const auto dot = whole.find('.');
    // Exactly one dot is accepted. Blanks around the name and around each half are dropped, so "
    // BAG . openBag " finds the same event as "BAG.openBag".
    if (dot == std::string_view::npos || whole.find('.', dot + 1) != std::string_view::npos) {
        throw Error("service name must like this \"LOGIN.userLoginFromGameClient\" !");
    }
    const std::string groupName(trim(whole.substr(0, dot)));
    const std::string eventName(trim(whole.substr(dot + 1)));
    ServiceInfo info;
    info.group = schema.group(groupName);
    if (!info.group) throw Error("unknown service group \"" + groupName + "\" in \"" + std::string(whole) + "\"");
    const auto event = info.group->events.find(eventName);
    if (event == info.group->events.end()) throw Error("unknown service \"" + std::string(whole) + "\"");
    info.event = &event->second;
    info.event_identifier = eventIdentifier(info.group->id, info.event->id);
    return info;
}

Json makeIn(const ServiceInfo& info, const Json& args) {
    Json values = Json::array();
    for (const FieldMeta& field : info.event->ins) {
        if (!args.is_object()) break;
        const auto found = args.find(field.name);
        // A missing or null argument leaves no placeholder, so later values move up: with ins a,
        // b, c and arguments a=1, c=3 the list is [1, 3].
        if (found == args.end() || found->is_null()) continue;
        values.push_back(field.whole ? asWhole(*found) : *found);
    }
    return Json::array({info.group->id, info.event->id, std::move(values)});
}

Json makeIn(std::string_view name, const Json& args, const ServiceMeta& schema) {
    return makeIn(getMeta(name, schema), args);
}

namespace {

// Fields go in by name order with an end hint, so each insertion into the record is constant time.
Json readValues(Json&& values, const Layout& layout, const std::vector<std::size_t>& order) {
    if (!values.is_array()) throw Error("reply values must be an array");
    auto& list = values.get_ref<Json::array_t&>();
    Json record = Json::object();
    auto& fields = record.get_ref<Json::object_t&>();
    // Only positions that both sides have are read: three values under a five-field layout fill at
    // most the first three fields, and values past the layout's end are dropped.
    const std::size_t count = std::min(list.size(), layout.size());
    fields.reserve(count);
    for (const std::size_t i : order) {
        // `order` covers the whole layout, so it can name positions that a short reply does not
        // have.
        if (i >= count) continue;
        Json& value = list[i];
        // This test comes before the list check, so a null or false in an Object[] field leaves it
        // out instead of raising an error. Zero and empty text are kept.
        if (isAbsent(value)) continue;
        const FieldMeta& field = layout[i];
        if (field.list) {
            if (!value.is_array()) throw Error("reply field \"" + field.name + "\" (Object[]) is not an array");
            Json elements = Json::array();
            auto& out = elements.get_ref<Json::array_t&>();
            out.reserve(value.size());
            for (Json& element : value.get_ref<Json::array_t&>()) {
                if (!element.is_array())
                    throw Error("an element of reply field \"" + field.name + "\" is not an array");
                out.push_back(readValues(std::move(element), field.meta, field.metaOrder));
            }
            fields.emplace_hint(fields.end(), field.name, std::move(elements));
        } else {
            if (field.whole) makeWhole(value);
            fields.emplace_hint(fields.end(), field.name, std::move(value));
        }
    }
    return record;
}

}  // namespace

Json parseOutValue(const Json& values, const Layout& layout) {
    // readValues empties what it reads, hence the copy. A bare layout carries no name order, so it
    // is worked out on each call.
    return readValues(Json(values), layout, nameOrder(layout));
}

Json parseOut(const Json& array, const ServiceMeta& schema) {
    // The copy is a temporary, which selects the moving overload below and leaves the caller's
    // array intact.
    return parseOut(Json(array), schema);
}

const EventMeta* replyEvent(const Json& serviceId, const Json& eventId, const ServiceMeta& schema,
                            const GroupMeta*& group) {
    group = nullptr;
    const Json sidWhole = asWhole(serviceId);
    const Json eidWhole = asWhole(eventId);
    if (!sidWhole.is_number_integer() || !eidWhole.is_number_integer()) return nullptr;
    const auto sid = sidWhole.get<long long>();
    const auto eid = eidWhole.get<long long>();
    // The range is checked before the casts to int, so a huge id gives null instead of wrapping
    // round to some other id.
    if (sid < 0 || sid > std::numeric_limits<int>::max() || eid < 0 || eid > std::numeric_limits<int>::max()) {
        return nullptr;
    }
    group = schema.groupById(static_cast<int>(sid));
    // With a known group and an unknown event, `group` is set although the result is null, so
    // callers must test the result.
    return group ? schema.eventById(*group, static_cast<int>(eid)) : nullptr;
}

Json replyOf(Json&& data, const GroupMeta& group, const EventMeta& event) {
    Json out = Json::object();
    out["data"] = std::move(data);
    out["event_identifier"] = eventIdentifier(group.id, event.id);
    out["service_event"] = group.name + "." + event.name;
    return out;
}

Json parseOut(Json&& array, const ServiceMeta& schema) {
    // Elements after the third are ignored.
    if (!array.is_array() || array.size() <= 2) throw Error("socket receive's table length tooooo small");
    const GroupMeta* group = nullptr;
    const EventMeta* event = replyEvent(array[0], array[1], schema, group);
    if (!event) {
        // asWhole makes an id that came as 12.0 read as 12 in the message.
        throw Error("ServiceMeta not found!  service_id:" + text(asWhole(array[0])) +
                    ",event_id:" + text(asWhole(array[1])));
    }
    if (!array[2].is_array()) throw Error("socket receive's table not obj in the index=3!");
    return replyOf(readValues(std::move(array[2]), event->outs, event->outsOrder), *group, *event);
}

}  // namespace qz::ServiceHelper
