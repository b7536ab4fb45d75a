#pragma once

#include <nlohmann/json.hpp>

#include "platform/JsonObjectMap.h"

namespace platform {

// Every dynamic value of the client (server replies, table rows, record fields) is one of these.
// Objects keep their members in one sorted array (see JsonObjectMap): the order, text and
// comparison of a std::map, but a change to an object moves its members, so a reference into an
// object does not outlive the next insertion into or erasure from that same object.
using Json = nlohmann::basic_json<JsonObjectMap>;

}  // namespace platform
