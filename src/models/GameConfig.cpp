/*
 * Turns the "system" and "points" tables into two maps looked up by name and keeps them in one
 * shared object. load has to run before any getter, because each of them checks the loaded flag
 * and throws while it is unset; reset clears the flag along with the maps.
 */
#include "models/GameConfig.h"

#include <utility>

#include "models/TableMetaHelper.h"

namespace qz {

GameConfig& GameConfig::shared() {
    static GameConfig instance;
    return instance;
}

void GameConfig::load() {
    // Build both maps aside so that a faulty table leaves the previous state as it was.
    Json system = Json::object();
    // Two rows with the same paramKey leave the later one in the map; a row without `value` is
    // kept as null.
    for (const auto& [key, row] : TableMetaHelper::getData("system").items()) {
        const auto param = row.find("paramKey");
        if (param == row.end() || !param->is_string())
            throw Error("table system: row " + key + " has no text paramKey");
        system[param->get<std::string>()] = row.contains("value") ? row["value"] : Json();
    }
    Json points = Json::object();
    for (const auto& [key, row] : TableMetaHelper::getData("points").items()) {
        const auto anims = row.find("anims");
        if (anims == row.end() || !anims->is_string()) throw Error("table points: row " + key + " has no text anims");
        points[anims->get<std::string>()] = row;
    }
    // Reached only when both loops ended without a throw, so the two maps change together.
    system_ = std::move(system);
    points_ = std::move(points);
    loaded_ = true;
}

void GameConfig::reset() {
    system_ = Json::object();
    points_ = Json::object();
    loaded_ = false;
}

void GameConfig::requireLoaded() const {
    if (!loaded_) throw Error("system_config is not loaded");
}

const Json& GameConfig::system_config() const {
    requireLoaded();
    return system_;
}

const Json& GameConfig::points_config() const {
    requireLoaded();
    return points_;
}

const Json& GameConfig::value(const std::string& key) const {
    // Static because the function returns a reference, which must outlive the call.
    static const Json missing;
    requireLoaded();
    const auto it = system_.find(key);
    return it == system_.end() ? missing : *it;
}

// A missing key throws here instead of passing for 0, unlike value, which returns null.
double GameConfig::number(const std::string& key) const {
    const auto number = TableMetaHelper::numberOf(value(key));
    if (!number) throw Error("system_config: no number under " + key);
    return *number;
}

}  // namespace qz
