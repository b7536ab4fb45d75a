#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/Model.h"

namespace qz {

// The refining and rebirth requests of equipment (type 1), guard cards (2) and treasures (3); the
// records stay in their own stores.
class RefiningModels : public Model<RefiningModels> {
public:
    static const std::vector<std::string>& modelList();

    using Model<RefiningModels>::setup;
    static StoreRef<RefiningModels> setup();
    // The store of the refining type, or null.
    static std::shared_ptr<Store> getDataModel(int type);
    // REFINING.refinery: the records destroyed (ids not held skipped), then "refined" with the award.
    static void refine(int type, const std::vector<Json>& ids);
    // REFINING.reborn of one equipment piece or card (treasures have no rebirth: refused unsent),
    // then "reborn" with the award.
    static void reborn(int type, const Json& id);
};

}  // namespace qz
