#pragma once

#include <string>

#include "lib/Error.h"

namespace qz {

// The server configuration `system_config` (table "system": paramKey -> value) and the skeleton
// points `points_config` (table "points": anims -> row copy). The models' set-up step builds them
// once per login; the application reset forgets them so the next login builds them again. The
// application object reaches them through `shared()`.
class GameConfig {
public:
    static GameConfig& shared();

    // Builds both maps from the (cached) tables; a later call builds them again.
    void load();
    // Forgets both maps (the application reset).
    void reset();
    bool isLoaded() const { return loaded_; }

    // Both throw qz::Error while nothing is loaded.
    const Json& system_config() const;
    const Json& points_config() const;

    // A value of system_config as the table holds it (number or text); null when the key is missing.
    const Json& value(const std::string& key) const;
    // A value taken as a number, whether the table held a number or a text holding one.
    double number(const std::string& key) const;

private:
    void requireLoaded() const;

    Json system_ = Json::object();
    Json points_ = Json::object();
    bool loaded_ = false;
};

}  // namespace qz
