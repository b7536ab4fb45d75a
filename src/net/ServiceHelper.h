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

}  // namespace ServiceHelper

}  // namespace qz
