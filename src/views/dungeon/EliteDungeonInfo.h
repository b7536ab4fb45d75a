#pragma once

#include <memory>

#include "views/CCBView.h"

namespace qz {

class LevelModels;

// The elite level panel: the easy reward, the attempts left, the cost, the fight and the mop-up.
class EliteDungeonInfo : public CCBView {
    QZ_CLASS(EliteDungeonInfo, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/EliteDungeonInfo.ccbi";
    static constexpr double kCellRise = 22;
    static constexpr double kCellScale = 0.8;
    static constexpr double kCellGap = 2;
    static void registerClass();

    explicit EliteDungeonInfo(const Json& options = Json::object());
    void onNodeEnter() override;

    // With options ({record: the level's fields}) the panel takes that level; then it redraws.
    void loadInfo(const Json& options = nullptr);
    void onChallenge();

    std::shared_ptr<LevelModels> record;

private:
    void loadRewards();
    bool ticking_ = false;
};

}  // namespace qz
