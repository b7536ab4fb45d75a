#include "data/GameConfig.h"

#include <utility>

#include "lib/App.h"
#include "data/TableMetaHelper.h"

namespace qz {

GameConfig& GameConfig::shared() {
    static GameConfig instance;
    return instance;
}

void GameConfig::load() {
    // Build both maps aside so that a faulty table leaves the previous state as it was.
    // Rows are walked in table order, so of two rows with one key the one of the higher id wins.
    Json system = Json::object();
    for (const Json* row : TableMetaHelper::orderedRows("system")) {
        const auto param = row->find("paramKey");
        if (param == row->end() || !param->is_string())
            throw Error("table system: row " + row->value("id", Json()).dump() + " has no text paramKey");
        const auto value = row->find("value");
        system[param->get<std::string>()] = value == row->end() ? Json() : *value;
    }
    Json points = Json::object();
    for (const Json* row : TableMetaHelper::orderedRows("points")) {
        const auto anims = row->find("anims");
        if (anims == row->end() || !anims->is_string())
            throw Error("table points: row " + row->value("id", Json()).dump() + " has no text anims");
        points[anims->get<std::string>()] = *row;
    }
    App::setConfig(std::move(system), std::move(points));
}

void GameConfig::reset() {
    App::forgetConfig();
}

bool GameConfig::isLoaded() const {
    return App::hasConfig();
}

const Json& GameConfig::value(const std::string& key) const {
    static const Json missing;
    const Json& system = App::system_config();
    const auto it = system.find(key);
    return it == system.end() ? missing : *it;
}

double GameConfig::number(const std::string& key) const {
    const auto number = TableMetaHelper::numberOf(value(key));
    if (!number) throw Error("system_config: no number under " + key);
    return *number;
}

}  // namespace qz
