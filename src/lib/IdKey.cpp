/*
 * Turns ids into text keys so that JSON values of different types can be compared. idKey picks the
 * text by the stored type; sameKey compares directly where both types allow it and otherwise goes
 * through idKey.
 */
#include "lib/IdKey.h"

#include <fmt/format.h>

#include <cmath>

namespace qz {

std::optional<std::string> idKey(const Json& id) {
    switch (id.type()) {
        case Json::value_t::string:
            return id.get_ref<const std::string&>();
        case Json::value_t::number_integer:
            return std::to_string(id.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(id.get<std::uint64_t>());
        case Json::value_t::number_float: {
            const double d = id.get<double>();
            if (d == 0) return std::string("0");  // -0.0 too
            // Printing without decimals makes 5.0 give "5", the key of the integer 5; 2.5 goes on
            // to the next line.
            if (std::isfinite(d) && std::trunc(d) == d) return fmt::format("{:.0f}", d);
            return fmt::format("{}", d);
        }
        case Json::value_t::boolean:
            return std::string(id.get<bool>() ? "true" : "false");
        default:
            return std::nullopt;
    }
}

bool hasId(const Json& id) {
    return !id.is_null() && !(id.is_boolean() && !id.get<bool>());
}

bool sameKey(const Json& a, const Json& b) {
    if (a.is_string() && b.is_string()) return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    // Two signed integers compare without building texts. A signed 5 and an unsigned 5 fall
    // through and meet as "5".
    if (a.is_number_integer() && b.is_number_integer() && !a.is_number_unsigned() && !b.is_number_unsigned()) {
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    const auto ka = idKey(a);
    if (!ka) return false;
    const auto kb = idKey(b);
    return kb && *ka == *kb;
}

}  // namespace qz
