#pragma once

#include <optional>
#include <string>

#include "lib/Error.h"

namespace qz {

// Ids arrive as numbers or texts (5, 5.0 and "5" from different replies) and must meet in one
// index: the key is the id's text. A whole number is its decimal digits (no ".0"), another number
// the shortest text that reads back the same, a text itself, true/false their names.
// Null, objects and arrays have no key.
std::optional<std::string> idKey(const Json& id);

// True when the value counts as an id at all: anything but null and false.
bool hasId(const Json& id);

// idKey(a) == idKey(b) for two values that have keys; false when either has none.
bool sameKey(const Json& a, const Json& b);

}  // namespace qz
