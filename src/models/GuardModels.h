#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Model.h"
#include "models/BagModel.h"

namespace qz {

// The player's guard cards, filled from the guard bag. A card's stats are never taken from the
// server: the stat pipeline rebuilds them from the tables and from what the card's team slot holds.
class GuardModels : public BagModel<GuardModels> {
public:
    // What the cards reach in parts that land later; an empty hook is logged once and gives nothing.
    struct Hooks {
        // The sums of a treasure's bonuses: kind 1 the additive sums, 0 or 2 the multiplying ones.
        std::function<Json(const Record& treasure, int kind)> treasureUpInfo;
        // The combatant pet's additive sums, or nothing when no pet fights.
        std::function<std::optional<Json>()> combatantUpInfo;
        std::function<void(const std::string& text, int size, const std::string& colour)> showFadeOutText;
    };
    static Hooks& hooks();

    // --- the model class ---------------------------------------------------------------------------
    using Model<GuardModels>::setup;
    // The store "GuardModels" with its declared attributes, registered for the soft restart and as
    // the "mercenary" kind.
    static StoreRef<GuardModels> setup();
    static std::vector<std::string> attributeNames();

    static bool comparator(const GuardModels& a, const GuardModels& b);
    // BAG.openBag 7: the store replaced by the bag, every card rebuilt, "refresh" on the class.
    static void load();
    static bool isFull();
    // A view of the leader: live reads, its writes stick when saved.
    static Ptr getLeader();
    // Every card rebuilt, saved unsorted, then one sort (the class-level reCalc).
    static void reCalcAll();
    static List getCanDevours();
    static List getNotLeader();
    static List getCanBattles();
    static List getRefinings();
    static List getReborns();
    static void getTeamInfo(const Json& roleId);
    static void getHandbook();
    // (mercenary, equip, destiny, treasure) ratios of the team against the role level's criterion.
    static std::vector<double> getGeneralStrength();
    // The role's destiny level and level, 0 without a current role.
    static double roleDestinyLv();
    static double roleLevel();
    // The role's destiny level changed: the leader rebuilt whole (adding the destiny to a built
    // card would count it twice). The wiring hands it to the role record.
    static void leaderDestinyChanged(const Json& destinyLv);
    // Copies every field of `fields` over a card built on its row (construction, and previews).
    static Json buildFields(const Json& fields);
    // A server entry as a finished card: what buildFields and the whole pipeline at its level
    // give, with the row copied once; a field named `skipped` counts as absent.
    static Json buildCard(const Json& fields, std::string_view skipped = {});

    // --- the stat pipeline -------------------------------------------------------------------------
    void setLevel(double level);
    void reCalc();
    void makeSkills();
    void makeLevelsUp();
    void setDestinyLv(double destinyLv);
    std::optional<Json> getNextLevelUpInfo() const;
    void makeEquipsUp();
    Json getEquipsUpInfo() const;
    void makeTalentUp();
    Json getTalentUpInfo() const;
    void makeSuitUp();
    Json getSuitUpInfo() const;
    void makeFairiesUp();
    void makeTreasuresUp();
    void makeMultsUp();
    Json getRelationUpInfo() const;
    double getFightPower() const;
    Ptr getNudeBody() const;
    Ptr getCloneRecord(double realm, double level) const;
    Ptr getNextRealmRecord() const;
    Ptr getLevelUpInfoWithLevel(double levels) const;

    // --- bound items -------------------------------------------------------------------------------
    std::vector<RecordPtr> getEquips() const;
    std::vector<RecordPtr> getTreasures() const;
    RecordPtr getEquipByConfigId(const Json& configId) const;
    RecordPtr getTreasureByConfigId(const Json& configId) const;
    void addEquip(const Json& itemId);
    void removeEquip(const Json& itemId);
    void addTreasure(const Json& itemId);
    void removeTreasure(const Json& itemId);

    // --- talents, relations, display ---------------------------------------------------------------
    Json getTalentInfo() const;
    // {c_skill: [effect ids], h_skill: [effect ids]} added by the active talents of type 2.
    Json getTalentAdditionEffects() const;
    Json getRelationInfo() const;
    Json getGuardInfo() const;
    Json getLeadSkills() const;

    // --- experience and advance --------------------------------------------------------------------
    double getDevourExp() const;
    double getCanUpLevels(double gained) const;
    std::pair<double, double> getUpLevelInfoWithExp(double gained) const;
    Json getNextLevelNeed() const;
    double getUP5NeedExp() const;
    bool canRealm() const;
    Json getNextRealmNeeds() const;

    // --- requests ----------------------------------------------------------------------------------
    void upLevelNormal(const std::vector<Json>& ids);
    void upLevelLingqiUp();
    void upLevelLingqiUp5();
    void upRealm();
    void reborn();

    void ctor(const Json& fields) override;

    // The pipeline over plain fields: steps 1 to 10 (from `fromStep`), at the level.
    static void pipeline(Json& card, double level, int fromStep);

private:
    void sendUpLevel(int type, const std::vector<Json>& ids);
    void writeBack(const Json& card);
    // One step of the pipeline on this object's fields, unsaved.
    void applyStep(const std::function<void(Json&)>& step);
    Ptr preview(const Json& card) const;
};

}  // namespace qz
