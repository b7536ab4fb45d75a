#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/Model.h"

namespace qz {

// The leader's destiny levels: one record per row of `destiny` (its id is the level), the level
// reached and the stars owned, and the main city's red-dot prompt.
class DestinyModels : public Model<DestinyModels> {
public:
    using Model<DestinyModels>::setup;
    static StoreRef<DestinyModels> setup();
    // Rows of `destiny` replacing the store.
    static void load();
    static void getData();
    static const std::optional<double>& destinyLv();
    static const std::optional<double>& stars();
    static void setDestinyLv(double level);
    static void setStars(double stars);
    // Forgets both class fields (the models' set-up unloading).
    static void forget();
    static void getNeedPrompt();
    static Json GetAllEffectionsById(double level);
    static Json GetEffectionsById(double level);

    std::string getAttrString() const;
};

}  // namespace qz
