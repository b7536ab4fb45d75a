#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/Model.h"

namespace qz {

// The dungeon's levels of the chapters the server lists: a level's row, its three difficulties'
// teams, the server's fight count and the stars won; the fight check, the fight outcome and the
// mop-up requests.
class LevelModels : public Model<LevelModels> {
public:
    static constexpr const char* kNames[] = {"easy", "normal", "hard"};

    // --- the model class ---------------------------------------------------------------------------
    using Model<LevelModels>::setup;
    // The store "LevelModels", registered for the soft restart (which also clears lastFightTime).
    static StoreRef<LevelModels> setup();
    static std::vector<std::string> attributeNames();
    static bool comparator(const LevelModels& a, const LevelModels& b);
    static void destroyAll(const Json& options = Json::object());

    // The wall-clock second of the last mop-up; 0 for none.
    static double& lastFightTime();
    // What is left of the mop-up cool-down as "hh:mm:ss", or nothing.
    static std::optional<std::string> getWipeLeftTime();
    static void clearWipe();
    // A level's fields from its row: the difficulties' team lists made, counts and stars 0.
    static Json buildFields(const Json& fields);

    // --- a level -----------------------------------------------------------------------------------
    bool can_attack() const;
    int all_stars() const;
    int stars() const;
    bool isPass() const;
    std::optional<Json> getTeams(const std::string& difficulty) const;
    Json getRewards(const std::string& difficulty) const;
    bool getCanWipe(const std::string& difficulty) const;
    double getChapterType() const;
    double getWipesCount() const;
    // False when refused at once (level, full bag, fights used up without a flag); the
    // continuation runs when the fight may go ahead.
    bool checkFight(double physical, double fights, std::function<void()> continuation);
    void battleReport(int difficulty, int endType);
    void doWipe(int difficulty, int count);

    void ctor(const Json& fields) override;
};

}  // namespace qz
