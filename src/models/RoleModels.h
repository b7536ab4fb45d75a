#pragma once

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "lib/Model.h"
#include "lib/Utils.h"

namespace qz {

// The account's roles on the chosen server. The role that entered the game is the current role
// (`curRole`); while it is in the game the model runs two one-second timers on it: the regeneration
// of energy and stamina, and the countdowns of the two timed free recruits and the online award.
// Replies and pushes stay the authority: every tick works on the stored record as it is then.
class RoleModels : public Model<RoleModels> {
public:
    // The attributes `save` writes back, in the declared order.
    static constexpr std::array<const char*, 25> kAttributes = {
        "name",
        "coin",
        "avatar",
        "level",
        "id",
        "exp",
        "power",
        "userMoney",
        "prestige",
        "animalCoin",
        "max_power",
        "physical",
        "max_physical",
        "physical_next_time",
        "power_next_time",
        "baseMercenaryRoleId",
        "reiki",
        "hunyu",
        "icon_head",
        "destinyLv",
        "rookieId",
        "eliteSurplusTime",
        "godSurplusTime",
        "surplusTime",
        "chatNum",
    };

    // The server configuration keys the record reads (the stamina key is spelt as the server spells it).
    static constexpr const char* kEnergyMax = "SYS_ROLE_ENERGY_MAX";
    static constexpr const char* kPhysicalMax = "SYS_ROLE_PHYSICAL_MAX";
    static constexpr const char* kEnergyRecover = "SYS_ROLE_ENERGY_RECOVER";
    static constexpr const char* kPhysicalRecover = "SYS_ROLE_PHISICAL_RECOVER";

    // What the role record reaches in the parts built above it (its requests go through the
    // application's session): the guard cards fill `leaderDestinyLv`. An empty hook is logged and
    // skipped.
    struct Hooks {
        // The leader guard card takes the destiny level and recalculates its stats.
        std::function<void(const Json& destinyLv)> leaderDestinyLv;
    };
    static Hooks& hooks();

    // --- the model class -------------------------------------------------------------------------
    using Model<RoleModels>::setup;
    // Sets up the store "RoleModels" with kAttributes, registers it for the soft restart and fills
    // the application's `curRole` and `hasLoginedRole`. Any current role of an earlier set-up ends.
    static StoreRef<RoleModels> setup();

    // ROLE.getUserRole: the store refilled (cleared first) from `roleList`, raising "refresh".
    static void load();
    // ROLE.createUserRole: the new role is stored and "create_role" raised on the class with it.
    static void createRole(const std::string& name, int avatar);
    // A view of the current role, or null before a role entered the game.
    static Ptr curRole();
    static bool hasLoginedRole();
    static const Json& curRoleId();
    // A random role name for sex 0 (`man`) or 1 (`women`), from the table `name`.
    static std::string getPresetName(int sex, std::mt19937_64& random = randomEngine());

    // Ends the current role (id cleared, timers stopped), then destroys every record.
    static void destroyAll(const Json& options = Json::object());
    // Ends the current role without touching the records.
    static void endCurrentRole();
    // True while the regeneration and countdown timers run.
    static bool timersRunning();

    // --- record methods --------------------------------------------------------------------------
    // ROLE.roleEnterGame (`no_loading`): on success this role becomes the current one, takes the
    // reply's fields, is saved, the timers (re)start, "roleEnterGame" is raised on it and the role is
    // reported to the channel SDK.
    void enterGame();
    // ROLE.openRoleUI: the reply's fields loaded and saved, then "open_roleui".
    void openRoleUI();

    // Experience gained inside the current level, and the cumulative experience at which the
    // previous level was left.
    std::pair<double, double> getCurLevelHaveExp() const;
    // The cumulative experience at which the role leaves its level.
    double getUpLevelExp() const;
    // {to_one_time, to_max_time} of energy and of stamina, in seconds.
    Json getPowerTimes() const;
    Json getPhysicalTimes() const;

    void setEliteSurplusTime(double ms);
    void setGodSurplusTime(double ms);
    void setSurplusTime(double seconds);
    double getEliteSurplusTime() const;
    double getGodSurplusTime() const;
    double getSurplusTime() const;
    // Stores and saves the level; the leader card follows it.
    void setDestinyLv(const Json& level);

    // The record's `load` (the class-level `load` above would hide it).
    using Record::load;
    // Ends the current role, then destroys the record as the store does.
    RoleModels& destroy(const Json& options = Json::object());

    // --- hooks of the store ------------------------------------------------------------------------
    // The defaults of a record made from data (maxima, full regeneration intervals, zeros, icon).
    void ctor(const Json& fields) override;
    // The leader card's head icon, whenever loaded fields name a `baseMercenaryRoleId`.
    void loaded(const Json& fields) override;

private:
    // A field taken as a number; 0 when missing, null or no number.
    double number(const char* name) const;
    void setNumber(const char* name, double value);
    void copyIconHead(const Json& fields);
    void shopTimeChanged();
    static void startTimers();
    static void stopTimers();
    static void regenerate();
    static void countDown();
    // One second of energy or stamina: the countdown field, the points, their maximum, the recovery key.
    static void regenerateOne(RoleModels& role, const char* next, const char* points, const char* max,
                              const char* recover);
    static Json timesOf(const RoleModels& role, const char* points, const char* max, const char* next,
                        const char* recover);
};

}  // namespace qz
