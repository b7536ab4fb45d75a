#pragma once

#include <string>
#include <vector>

#include "lib/Model.h"
#include "models/BagModel.h"

namespace qz {

// The item bag (bag 3): stacks of consumables laid over their `nature` rows, used and sold.
// Several stacks may share a config id.
class NatureModels : public BagModel<NatureModels> {
public:
    static constexpr int kWashStone = 110004;
    static constexpr int kUnusable = 11;

    using Model<NatureModels>::setup;
    // The store "NatureModels", registered for the soft restart and as the "nature" kind.
    static StoreRef<NatureModels> setup();
    static std::vector<std::string> attributeNames();
    // Usable before unusable, then higher quality, then id.
    static bool comparator(const NatureModels& a, const NatureModels& b);

    // BAG.openBag 3, added to the store; "refresh", or "load_error" with the code.
    static void load();
    static double getOutfitCount(const Json& configId);
    static double getWashStoneCount();
    // Uses n of the config id across its stacks in store order, one request per stack touched;
    // nothing when n <= 0 or fewer are held.
    static void use(const Json& configId, double n);
    static void sell(const std::vector<Json>& ids);

    bool canUse() const;
    // BAG.useOutfit for this stack: the stack shrinks or goes, then "onUse" {id, str}.
    void use(double n);

    void ctor(const Json& fields) override;
};

}  // namespace qz
