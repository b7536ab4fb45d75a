#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/Model.h"
#include "models/BagModel.h"

namespace qz {

// The equipment bag: bag items laid over their `equip` rows, with the item's own stat pipeline
// (base stats, kept wash results, enhance levels), suits, and the enhance, wash and sell requests.
class EquipModels : public BagModel<EquipModels> {
public:
    static constexpr const char* kWash[7][3] = {
        {"hp", "hpRecord", "hpNext"},
        {"atk", "attackRecord", "attackNext"},
        {"def", "defenseRecord", "defenseNext"},
        {"mdef", "magicDefenseRecord", "magicDefenseNext"},
        {"sp", "speedRecord", "speedNext"},
        {"hurt", "hurtRecord", "hurtNext"},
        {"avoid", "avoidHurtRecord", "avoidHurtNext"},
    };

    using Model<EquipModels>::setup;
    static StoreRef<EquipModels> setup();
    static std::vector<std::string> attributeNames();
    static bool comparator(const EquipModels& a, const EquipModels& b);

    // A bag item over a copy of its row: the server's `hp` dropped, the pipeline's defaults set.
    static Json buildFields(const Json& fields);
    static void load();
    static bool isFull();
    static List getCanWashEquips();
    static List getRefinings();
    static List getReborns();
    static List getFreeEquips();
    static List getEquipsByPosition(const Json& slot);
    static Ptr getEquipByConfigIdAndPosition(const Json& configId, const Json& slot);
    // Suit id -> the `equip` rows of that suit.
    static const Json& getAllSuitsConfig();
    // The suit id of a config id, or nothing.
    static std::optional<std::string> suitOf(const Json& configId);
    static void sell(const std::vector<Json>& ids);

    bool canWash() const;
    void setStrongNum(double level);
    void makeStrongsUp();
    Json getAttrs() const;
    Json getAttrsInfo() const;
    std::string getAttrStr() const;
    Json getNextStrongUpAttrs() const;
    Json getNextStrongUpInfo() const;
    double getNextStrongNeedCoin() const;
    Json getBelongSuitInfo() const;
    RecordPtr getGuard() const;
    void strong(int kind);
    void polish(int kind, int count);
    void savePolishRecord();
    void reborn();

    void ctor(const Json& fields) override;

private:
    // Rebuilds the wearer, if any.
    void reCalcWearer() const;
};

}  // namespace qz
