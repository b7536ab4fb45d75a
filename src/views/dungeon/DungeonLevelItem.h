#pragma once

#include <memory>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

class LevelModels;
class TableListView;

// The level card: the three difficulties with their rewards and enemies, the attempts left, the
// cost, and the fight and mop-up of the chosen difficulty.
class DungeonLevelItem : public ViewStatic<DungeonLevelItem> {
    QZ_CLASS(DungeonLevelItem, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/DungeonLevelItem.ccbi";
    static constexpr const char* kWipeCaption = "res/ui/word/saodangcishu.png";
    static constexpr double kFlagLowY = 313;
    static constexpr double kFlagHighY = 196;

    // The card for the level over a mask that closes on a tap; null for no level.
    static std::shared_ptr<DungeonLevelItem> open(const std::shared_ptr<LevelModels>& level);
    // The hardest difficulty that may be fought: the highest k with teams and stars >= k - 1.
    static int firstDifficulty(const LevelModels& level);

    // Options: `record`, the level's fields (its id finds the live record).
    explicit DungeonLevelItem(const Json& options = Json::object());
    void onNodeEnter() override;

    void onTabTap(int difficulty, bool animated);
    void redraw();
    void onChallenge();
    void onWipe();

    std::shared_ptr<LevelModels> record;
    int chosen = 0;
    std::shared_ptr<TableListView> enemies;

private:
    bool hasTeams(int difficulty) const;
    void loadRewards();
    void loadEnemies();
    // The fight once the charge and the event request have both answered.
    void fight(const Json& event);
    bool bound_ = false;
    bool starting_ = false;
};

}  // namespace qz
