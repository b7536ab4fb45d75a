/*
 * Answers lookups on the guard tables from indexes kept in function-local statics: the first call
 * walks the ordered rows once, later calls only search. The evolve and curve indexes hold pointers
 * into the cached tables, not copies, so those rows must stay where they are. expRow searches the
 * list that expCurve sorted, while row uses no index and goes straight to the table by key. An id
 * that matches nothing gives null, an empty list or nullopt rather than an error.
 */
#include "models/GuardTables.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "data/TableMetaHelper.h"
#include "models/ModelReply.h"

namespace qz {

namespace {

// A pair of numbers as the evolve index holds it: equal as their id texts are (every NaN alike).
struct Pair {
    double a, b;
    bool operator==(const Pair& o) const { return same(a, o.a) && same(b, o.b); }
    static bool same(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }
};
struct PairHash {
    // Has to agree with Pair's equality: NaNs are equal there, so they share one fixed hash here,
    // or a pair holding a NaN might not be found again.
    std::size_t operator()(const Pair& p) const {
        const auto one = [](double x) { return std::isnan(x) ? std::size_t{0x9e3779b9} : std::hash<double>{}(x); };
        return one(p.a) * 31 + one(p.b);
    }
};

}  // namespace

const Json* GuardTables::evolve(const Json& configId, const Json& realm) {
    static const std::unordered_map<Pair, const Json*, PairHash> index = [] {
        std::unordered_map<Pair, const Json*, PairHash> built;
        // emplace keeps the first row of a pair; a duplicate later in the ordered rows is ignored.
        for (const Json* row : TableMetaHelper::orderedRows("mercenary_evolve"))
            built.emplace(Pair{ModelReply::numberOr(row->value("mercenary_id", Json())),
                               ModelReply::numberOr(row->value("evolve_level", Json()))},
                          row);
        return built;
    }();
    const auto found = index.find(Pair{ModelReply::numberOr(configId), ModelReply::numberOr(realm)});
    return found == index.end() ? nullptr : found->second;
}

const std::vector<const Json*>& GuardTables::expCurve(const Json& grow) {
    static const std::map<double, std::vector<const Json*>> index = [] {
        std::map<double, std::vector<const Json*>> built;
        for (const Json* row : TableMetaHelper::orderedRows("mercenary_exp"))
            built[ModelReply::numberOr(row->value("quality", Json()))].push_back(row);
        // expRow's binary search needs ascending levels. The sort is stable, so rows of equal
        // level stay in table order.
        for (auto& [quality, rows] : built)
            std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
                return ModelReply::numberOr(a->value("level", Json())) <
                       ModelReply::numberOr(b->value("level", Json()));
            });
        return built;
    }();
    static const std::vector<const Json*> none;
    const auto found = index.find(ModelReply::numberOr(grow));
    return found == index.end() ? none : found->second;
}

const Json* GuardTables::expRow(const Json& grow, double level) {
    const auto& rows = expCurve(grow);
    const auto at = std::lower_bound(rows.begin(), rows.end(), level, [](const Json* row, double lv) {
        return ModelReply::numberOr(row->value("level", Json())) < lv;
    });
    // lower_bound stops at the first level not below the wanted one, so a gap is caught here: with
    // levels 1, 2 and 4, asking for 3 lands on 4 and gives null.
    if (at == rows.end() || ModelReply::numberOr((*at)->value("level", Json())) != level) return nullptr;
    return *at;
}

std::optional<double> GuardTables::byNameAndGrow(const Json& name, const Json& grow) {
    static const std::map<std::pair<std::string, double>, double> index = [] {
        std::map<std::pair<std::string, double>, double> built;
        for (const Json* row : TableMetaHelper::orderedRows("mercenary")) {
            const Json n = row->value("name", Json());
            if (!n.is_string()) continue;
            // As in evolve, the first row of a key wins, here the first in table order.
            built.emplace(std::make_pair(n.get<std::string>(), ModelReply::numberOr(row->value("grow", Json()))),
                          ModelReply::numberOr(row->value("id", Json())));
        }
        return built;
    }();
    if (!name.is_string()) return std::nullopt;
    const auto found = index.find({name.get<std::string>(), ModelReply::numberOr(grow)});
    if (found == index.end()) return std::nullopt;
    return found->second;
}

const Json* GuardTables::row(const std::string& table, const Json& id) {
    const auto number = TableMetaHelper::numberOf(id);
    if (!number) return nullptr;
    const Json& data = TableMetaHelper::getData(table);
    const auto found = data.find(TableMetaHelper::keyOf(*number));
    return found == data.end() ? nullptr : &*found;
}

}  // namespace qz
