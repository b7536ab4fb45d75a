#pragma once

#include <nlohmann/json.hpp>

namespace platform {

// Every dynamic value of the client (server replies, table rows, record fields) is one of these.
using Json = nlohmann::json;

}  // namespace platform
