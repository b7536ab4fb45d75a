#pragma once

#include <memory>

#include "views/CCBView.h"

namespace qz {

class LevelModels;

// The level point of a chapter page: its standing figure, name, star slots, or the level lock.
class DungeonLevelInfo : public CCBView {
    QZ_CLASS(DungeonLevelInfo, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/DungeonLevelInfo.ccbi";
    static constexpr double kStarSize = 40;
    static constexpr double kStarGap = 10;

    // Options: `record`, the level's fields (its id finds the live record); drawn at once.
    explicit DungeonLevelInfo(const Json& options = Json::object());

    std::shared_ptr<LevelModels> record;

private:
    // The scene graph's own draw stays reachable beside this one.
    using platform::Node::draw;
    void draw();
};

}  // namespace qz
