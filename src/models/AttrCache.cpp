/*
 * Parses each distinct attribute text at its first use and keeps the result, so entries, up and
 * mult are three views of one cached record. add and accumulate then fold such per-stat sums into
 * a record or a running total.
 */
#include "models/AttrCache.h"

#include <unordered_map>

#include "data/Common.h"
#include "models/ModelReply.h"

namespace qz {

namespace {

struct Parsed {
    Json entries;
    Json up;
    Json mult;
};

const Parsed& parsed(const Json& text) {
    static std::unordered_map<std::string, Parsed> cache;
    static const Parsed empty{Json::array(), Json::object(), Json::object()};
    if (text.is_null()) return empty;
    const std::string key = text.is_string() ? text.get<std::string>() : text.dump();
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    Parsed made;
    made.entries = common::parseAttrStr(text);
    made.up = common::getAttrsUpInfo(made.entries);
    made.mult = common::getAttrsMultInfo(made.entries);
    // References into an unordered_map survive later insertions, so what the accessors hand out
    // stays valid while the cache grows.
    return cache.emplace(key, std::move(made)).first->second;
}

}  // namespace

const Json& AttrCache::entries(const Json& text) {
    return parsed(text).entries;
}

const Json& AttrCache::up(const Json& text) {
    return parsed(text).up;
}

const Json& AttrCache::mult(const Json& text) {
    return parsed(text).mult;
}

void AttrCache::add(Json& record, const Json& sums, bool onlyCarried) {
    if (!sums.is_object()) return;
    for (const auto& [name, value] : sums.items()) {
        const auto carried = record.find(name);
        if (onlyCarried && (carried == record.end() || carried->is_null())) continue;
        const double have = carried == record.end() ? 0 : ModelReply::numberOr(*carried);
        // With atk 10 in the record and sums of atk 5 and def 3, the record ends with atk 15 and
        // def 3; under onlyCarried def is left out.
        record[name] = have + ModelReply::numberOr(value);
    }
}

void AttrCache::accumulate(Json& into, const Json& sums) {
    if (!into.is_object()) into = Json::object();
    add(into, sums);
}

}  // namespace qz
