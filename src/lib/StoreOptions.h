#pragma once

#include "lib/Error.h"

// The options record of the store's operations (`clear`, `sort`, `validate`), read the same way
// everywhere.
namespace qz::storeopt {

// Anything but null and false.
inline bool truthy(const Json& value) {
    return !value.is_null() && !(value.is_boolean() && !value.get<bool>());
}

inline const Json& option(const Json& options, const char* name) {
    static const Json none;
    const auto found = options.find(name);
    return found == options.end() ? none : *found;
}

// A missing or non-record options value counts as an empty record.
inline Json optionsOf(const Json& options) {
    return options.is_object() ? options : Json::object();
}

}  // namespace qz::storeopt
