#pragma once

#include <memory>
#include <vector>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

class LevelChapterModels;
class EliteDungeonInfo;
class EliteDungeonLevelInfo;

// The elite chapter screen: the level strip, the panel of the chosen level, the chapter steps and
// the chains.
class EliteDungeonLevelView : public ViewStatic<EliteDungeonLevelView> {
    QZ_CLASS(EliteDungeonLevelView, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/EliteDungeonLevelView.ccbi";
    static constexpr double kCellGap = 2;
    static constexpr int kEliteBase = 50;

    // Options: `record`, the elite chapter's fields (its id finds the live record).
    explicit EliteDungeonLevelView(const Json& options = Json::object());
    void onNodeEnter() override;

    // Rebuilds the strip when it is marked so, else refreshes the panel.
    // The scene graph's own draw stays reachable beside this one.
    using platform::Node::draw;
    void draw();
    void step(int by);
    void choose(const std::shared_ptr<EliteDungeonLevelInfo>& cell);
    std::shared_ptr<EliteDungeonInfo> panel() const;

    std::shared_ptr<LevelChapterModels> record;
    std::vector<std::shared_ptr<EliteDungeonLevelInfo>> cells;
    std::shared_ptr<EliteDungeonLevelInfo> chosen;
    bool rebuild = true;

private:
    std::shared_ptr<LevelChapterModels> neighbour(int by) const;
    bool bound_ = false;
};

}  // namespace qz
