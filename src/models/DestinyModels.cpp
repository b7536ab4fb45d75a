/*
 * Turns the `destiny` table into records keyed by level and keeps two process-wide numbers beside
 * them, the level reached and the stars owned. A server reply sets both numbers, rebuilds the
 * records and passes through the setters, which decide the prompt event sent to the app. The
 * effect sums and the attribute text read only the records, so `load` must have run before them.
 */
#include "models/DestinyModels.h"

#include <set>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "models/AttrCache.h"
#include "models/GuardModels.h"
#include "models/ModelReply.h"

namespace qz {

namespace {

struct Fields {
    std::optional<double> destinyLv;
    std::optional<double> stars;
};

// Built on first use. An empty optional means that no value has arrived since the start or the
// last `forget`, which differs from a real 0.
Fields& fields() {
    static Fields kept;
    return kept;
}

Json zeros() {
    return {{"atk", 0}, {"def", 0}, {"hp", 0}, {"mdef", 0}};
}

// Every entry of the level's attribute string, whatever its kind.
void addLevel(Json& sums, const Record& level) {
    for (const Json& entry : AttrCache::entries(level.field("attr"))) {
        const std::string name = entry.value("name", "");
        // Only the four names of `zeros` count; without this test `sums[name]` would add a new
        // key.
        if (!sums.contains(name)) continue;
        sums[name] = ModelReply::numberOr(sums[name]) + ModelReply::numberOr(entry.value("value", Json()));
    }
}

}  // namespace

StoreRef<DestinyModels> DestinyModels::setup() {
    std::vector<std::string> names = TableMetaHelper::getKeys("destiny");
    names.emplace_back("string");
    names.emplace_back("character");
    return setup("DestinyModels", names);
}

void DestinyModels::load() {
    Json rows = Json::array();
    for (const Json* row : TableMetaHelper::orderedRows("destiny")) rows.push_back(*row);
    refresh(rows, {{"clear", true}});
}

void DestinyModels::getData() {
    static const std::string service = "MERCENARY.openDestiny";
    ModelReply::send("DESTINY", service, Json::object(), [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) {
            store()->emit("load_error", error);
            return;
        }
        const double level = ModelReply::number(reply, service, "destinyLv");
        const double owned = ModelReply::number(reply, service, "stars");
        // Both fields go in first, so that both "refresh" events see them.
        fields().destinyLv = level;
        fields().stars = owned;
        // The records must exist before the setters run, because the prompt check compares the
        // level with `count()` and looks up the next one.
        load();
        setDestinyLv(level);
        setStars(owned);
        store()->trigger("refresh");
    });
}

const std::optional<double>& DestinyModels::destinyLv() {
    return fields().destinyLv;
}

const std::optional<double>& DestinyModels::stars() {
    return fields().stars;
}

void DestinyModels::setDestinyLv(double level) {
    fields().destinyLv = level;
    getNeedPrompt();
}

void DestinyModels::setStars(double stars) {
    fields().stars = stars;
    getNeedPrompt();
}

void DestinyModels::forget() {
    fields() = {};
}

void DestinyModels::getNeedPrompt() {
    const auto& [level, owned] = fields();
    if (!level || !owned) return;
    const auto row = TableMetaHelper::getRowByField("zhucheng", "ShowDestiny", "system");
    if (!row) return;
    if (GuardModels::roleLevel() < ModelReply::numberOr(row->value("locked", Json()))) return;
    // At the last level there is no next record to price, so no event goes out. With 10 records,
    // level 9 looks up record 10 and level 10 stops here.
    if (*level >= static_cast<double>(count())) return;
    const auto next = find(*level + 1);
    const auto app = App::current();
    if (!app) return;
    app->trigger(ModelReply::numberOr(next->field("star")) <= *owned ? "destiny_prompt" : "cancel_destiny_prompt");
}

Json DestinyModels::GetAllEffectionsById(double level) {
    Json sums = zeros();
    // Cumulative: level 3 adds records 1, 2 and 3, and level 0 leaves the zeros.
    // `GetEffectionsById` adds the one level alone.
    for (double at = 1; at <= level; ++at) addLevel(sums, *find(at));
    return sums;
}

Json DestinyModels::GetEffectionsById(double level) {
    Json sums = zeros();
    addLevel(sums, *find(level));
    return sums;
}

std::string DestinyModels::getAttrString() const {
    std::string text;
    for (const Json& entry : AttrCache::entries(field("attr"))) {
        if (!text.empty()) text += "\n";
        const Json& shown = entry.value("display_name", Json());
        text += (shown.is_string() ? shown.get<std::string>() : entry.value("name", "")) + "+" +
                numberText(ModelReply::numberOr(entry.value("value", Json())));
    }
    return text;
}

}  // namespace qz
