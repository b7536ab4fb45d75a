#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/Model.h"
#include "models/BagModel.h"

namespace qz {

// The treasure bag (bag 2): talismans and steeds over their `treasure` rows, with their enhance
// and refine bonuses, fodders, fragment collection, compound, loot targets and loot fights.
class TreasureModels : public BagModel<TreasureModels> {
public:
    static constexpr int MAX_STRONG_LV = 50;
    static constexpr int MAX_FODDERS_COUNT = 5;
    static constexpr int MAX_REFINE_TIMES = 10;

    using Model<TreasureModels>::setup;
    // The store "TreasureModels", registered for the soft restart and as the "treasure" kind.
    static StoreRef<TreasureModels> setup();
    static std::vector<std::string> attributeNames();
    // Worn before free (by slot, descending), then `grow`, then kind, descending; then id.
    static bool comparator(const TreasureModels& a, const TreasureModels& b);
    // Empties the store and the class fields, and unbinds the push listeners.
    static void destroyAll(const Json& options = Json::object());

    // BAG.openBag 2, added and sorted; the two loot pushes are logged (bound once per session).
    static void load();
    static bool isFull();
    static List getTreasuresByPosition(const Json& slot);
    static List getFrees();
    static List getRefinings();
    static List getEnhancingList();
    static List getRefiningList();
    static bool isMagic(double kind);
    static bool isSteed(double kind);
    // TREASURE.openLootTreasure, then "gotCompoundInfo" {avoid {num, surplus}, treasureMaps}.
    static void getCompoundInfo();
    // The `treasure` rows with a `patch` whose fragments are all held.
    static Json getCompoundList();
    static void compound(const Json& treasureId);
    // TREASURE.lootTreasure, then "gotLootInfo" with the players and then the teams.
    static void getLootInfo(const Json& fragmentId, const Json& treasureId);
    // Keeps the target and fights it; without a target repeats the kept one (none kept: refused).
    static void fight(const Json& targetId, int type, const Json& fragmentId);
    static void fight();
    static void avoidFight();
    static void sell(const std::vector<Json>& ids);
    static Json& treasureMaps();
    static Json& fightParams();

    void setStrongNum(double level);
    void setRefineNum(double count);
    Json getAttrs() const;
    std::string getAttrStr() const;
    // Stat name -> sum: kind 1 the flat bonuses, any other kind the fractions.
    Json getUpInfo(int kind) const;
    Json getLockedAttrs() const;
    Json getRefineAttrs() const;
    Json getNextRefineAttrs() const;
    Json getNextStrongUpAttrs() const;
    // (experience span of the current level, cumulative experience at its start); none at the top.
    std::optional<std::pair<double, double>> getNextStrongUpConsume() const;
    // (the bonus entries gained as display values, the levels gained) for that much experience.
    std::pair<Json, int> getStrongUpEarnings(double gained) const;
    Json getRefineConsumption() const;
    Json getRelationInfo() const;
    List getFodders() const;
    double getSalePrice() const;
    RecordPtr getGuard() const;
    Json getGuardName() const;
    void strong(const std::vector<Json>& ids);
    void refine();

    void ctor(const Json& fields) override;

private:
    void rebuildBuffAttrs();
    void rebuildRefineAttrs();
    void reCalcWearer() const;
};

}  // namespace qz
