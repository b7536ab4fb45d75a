#pragma once

#include <string>
#include <string_view>

#include "net/ServiceMeta.h"

namespace qz {

// What a service name stands for in the schema.
struct ServiceInfo {
    const GroupMeta* group = nullptr;
    const EventMeta* event = nullptr;
    std::string event_identifier;  // "<service id>__<event id>"
};

// Service names, request arrays and reply records, by the schema (the shared one unless given).
namespace ServiceHelper {

// "BAG.openBag" -> its group, event and event identifier. A malformed or unknown name is an error.
ServiceInfo getMeta(std::string_view name, const ServiceMeta& schema = ServiceMeta::shared());
std::string eventIdentifier(long long serviceId, long long eventId);

// [service id, event id, [the record's values named by `ins`, in order; absent ones skipped]]
Json makeIn(std::string_view name, const Json& args, const ServiceMeta& schema = ServiceMeta::shared());
Json makeIn(const ServiceInfo& info, const Json& args);

// A decoded server array -> {data, event_identifier, service_event}.
Json parseOut(const Json& array, const ServiceMeta& schema = ServiceMeta::shared());
Json parseOut(Json&& array, const ServiceMeta& schema = ServiceMeta::shared());  // moves the values
// A value array laid out by `layout` -> the record with named fields (null and false stay absent).
Json parseOutValue(const Json& values, const Layout& layout);

// The rules parseOut reads by, shared with ReplyReader:
// a reply value that leaves its field absent;
inline bool isAbsent(const Json& value) {
    return value.is_null() || (value.is_boolean() && !value.get<bool>());
}
// a whole number stored as a double, made an integer (the value of an "int" or "long" field);
void makeWhole(Json& value);
// the event of a reply's service and event ids (whole doubles count), or null;
const EventMeta* replyEvent(const Json& serviceId, const Json& eventId, const ServiceMeta& schema,
                            const GroupMeta*& group);
// the record parseOut hands out for the reply record `data` of that event.
Json replyOf(Json&& data, const GroupMeta& group, const EventMeta& event);

}  // namespace ServiceHelper

}  // namespace qz
