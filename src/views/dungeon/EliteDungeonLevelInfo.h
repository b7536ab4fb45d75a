#pragma once

#include <memory>

#include "views/CCBView.h"

namespace qz {

class LevelModels;
class DragonBonesNode;

// One cell of the elite level strip: picture, name, figure, the pass mark and the cover.
class EliteDungeonLevelInfo : public CCBView {
    QZ_CLASS(EliteDungeonLevelInfo, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/EliteDungeonLevelInfo.ccbi";
    static constexpr double kFigureScale = 0.8;
    static void registerClass();

    // Options: `record`, the level's fields (its id finds the live record).
    explicit EliteDungeonLevelInfo(const Json& options = Json::object());
    void pick();
    void unpick();
    bool picked() const { return picked_; }

    std::shared_ptr<LevelModels> record;
    std::shared_ptr<DragonBonesNode> figure;

private:
    bool picked_ = false;
};

}  // namespace qz
