#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/Error.h"

namespace qz {

// The guard tables indexed once (the tables live for the whole process): evolve rows by card and
// realm, the experience curve by aptitude, card rows by name and aptitude.
class GuardTables {
public:
    static const Json* evolve(const Json& configId, const Json& realm);
    // The rows of one aptitude, by level ascending.
    static const std::vector<const Json*>& expCurve(const Json& grow);
    static const Json* expRow(const Json& grow, double level);
    // The id of the card row with that name and aptitude, the lowest id first.
    static std::optional<double> byNameAndGrow(const Json& name, const Json& grow);
    // A row of the table by id (the cached row), or null.
    static const Json* row(const std::string& table, const Json& id);
};

}  // namespace qz
