#pragma once

#include <string>
#include <vector>

#include "lib/Model.h"
#include "models/BagModel.h"

namespace qz {

// The fragment bags (4, 5 and 6, one store): pieces of equipment (kind 14), guard cards (15) and
// treasures (16) laid over their `nature` rows, which combine into the thing they make.
class FragmentModels : public BagModel<FragmentModels> {
public:
    static constexpr int kEquip = 14;
    static constexpr int kGuard = 15;
    static constexpr int kTreasure = 16;

    using Model<FragmentModels>::setup;
    // The store "FragmentModels", registered for the soft restart and as the three fragment kinds,
    // whose display record is the record of what the fragment makes.
    static StoreRef<FragmentModels> setup();
    static std::vector<std::string> attributeNames();
    // Combinable first, those by quality; the rest by quality, then the share collected; then id.
    static bool comparator(const FragmentModels& a, const FragmentModels& b);

    // BAG.openBag 4, 5 and 6: each reply added on its own, with its "refresh".
    static void load();
    static List getEquipFragments();
    static List getGuardFragments();
    static List getTreasureFragments();
    static bool canCompoundEquip();
    static bool canCompoundGuard();
    // The display record of what the fragment of that config id makes; null without a row.
    static RecordPtr targetRecord(const Json& fragmentId);

    bool canCompound() const;
    Json getEnlistBaseId() const;
    Json getEquipFragmentInfo() const;
    Json getGuardFragmentInfo() const;
    RecordPtr getEquipInfo() const;
    RecordPtr getTreasureInfo() const;
    // The summary of a card of the target built in a throw-away store: the guard store is not touched.
    Json getGuardInfo() const;
    void compoundEquips() const;
    void enlistGuard() const;

    void ctor(const Json& fields) override;
};

}  // namespace qz
