#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/Model.h"
#include "models/SkillModels.h"

namespace qz {

// The spirit pets the player owns, and the handbook of every collectable pet. A pet's stats and
// buffs are rebuilt from the `animal` tables at its level and realm; the one combatant adds its
// buffs to every member card and joins the battle.
class FairyModels : public Model<FairyModels> {
public:
    // (stat sums, buff entries, a count): what the previews hand back.
    using Gains = std::tuple<Json, Json, double>;

    // --- the model class ---------------------------------------------------------------------------
    using Model<FairyModels>::setup;
    // The store "FairyModels", registered for the soft restart (which also forgets `maxLevel` and
    // the listeners).
    static StoreRef<FairyModels> setup();
    static std::vector<std::string> attributeNames();
    static bool comparator(const FairyModels& a, const FairyModels& b);
    static void destroyAll(const Json& options = Json::object());

    // The level cap of every pet: the role's level at load, then at each "role_level_up".
    static double& maxLevel();
    // ANIMAL.openAnimalUI: the pets added (ids replaced), "refresh" on the class; an error reply
    // changes nothing and raises "load_error". The push and level-up listeners are bound once.
    static void load();
    // The pets of a push or a reply added to the store, ids replaced.
    static void addPets(const Json& reply, const std::string& service);
    static Ptr getCombatant();
    // The combatant's additive buff sums, or nothing when no pet fights (the cards' pipeline).
    static std::optional<Json> combatantUpInfo();
    // Every `animal` row below 100 in id order: the owned pet (`got` true) or an unsaved one.
    static List getHandbook();
    // 1-based handbook places of the pets not owned whose pieces are held in the count needed.
    static std::vector<std::size_t> getCompoundList();
    // The `animal` row whose piece is that item, and the count it needs.
    static std::optional<std::pair<Json, double>> getPieceBindingFairy(const Json& itemId);
    // The pet experience items 170002-170004 with `count`, `animalExp` and `costCoin`.
    static Json getNaturesForDevouring();

    // --- a pet -------------------------------------------------------------------------------------
    bool isCombatant() const;
    Json getUpInfo() const;
    // [{id, lock, unlockLv}] of the `skill` column.
    Json getSkills() const;
    // SkillModels::find of each skill, with `lock` and `unlockLv` where its row has none, and
    // `isBase`.
    std::vector<std::shared_ptr<SkillModels>> getSkillInfos() const;
    Json getPieceInfo() const;
    // (stat growth per level, buff growth entries per level) of the realm's row.
    std::pair<Json, Json> getNextLevelUpInfo() const;
    // (experience span of the level, experience inside it, maxLevel).
    std::tuple<double, double, double> getLevelUpConsumption(std::optional<double> level = std::nullopt) const;
    Gains getLevelUpEarnings(double gained) const;
    Gains getNextRealmUpInfo() const;
    // (the advance cost as reward items with `ownCount`, the count of the last non-currency item).
    std::pair<Json, double> getEvolveConsumption() const;
    void setRealm(double realm);
    void makeLevelsUp();
    void reinforceTeam() const;

    // --- requests ----------------------------------------------------------------------------------
    void upLevel(bool fiveLevels);
    void upRealm();
    void goIntoBattle();
    void compound() const;

    void ctor(const Json& fields) override;
    // A pet's fields from a server entry (with `baseAnimal.id`) or an `animal` row.
    static Json buildFields(const Json& fields);
};

}  // namespace qz
