#pragma once

#include <string>

#include "lib/Error.h"

namespace qz {

// The models' set-up ("models.init"): builds the server configuration `system_config` (table
// "system": paramKey -> value) and the skeleton points `points_config` (table "points": anims -> row
// copy) of App, which holds them; the soft restart's unloader forgets them so the next login builds
// them again. Also the typed reads of system_config.
class GameConfig {
public:
    static GameConfig& shared();

    // Builds both maps from the (cached) tables; a later call builds them again.
    void load();
    // Forgets both maps (the application reset).
    void reset();
    bool isLoaded() const;

    // A value of system_config as the table holds it (number or text); null when the key is missing.
    const Json& value(const std::string& key) const;
    // A value taken as a number, whether the table held a number or a text holding one.
    double number(const std::string& key) const;
};

}  // namespace qz
