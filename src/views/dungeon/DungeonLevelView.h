#pragma once

#include <memory>
#include <vector>

#include "platform/scene/ProgressTimer.h"
#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

class LevelChapterModels;
class DungeonLevelItem;

// The chapter page: the reached levels joined by lines, the pointer on the last level without a
// star, and the star chest bar.
class DungeonLevelView : public ViewStatic<DungeonLevelView> {
    QZ_CLASS(DungeonLevelView, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/DungeonLevelView.ccbi";
    static constexpr const char* kLineImage = "res/ui/dungeon/dungeon_line.png";
    static constexpr double kLineHeight = 32;
    static constexpr double kContentMargin = 230;
    static constexpr double kPointerRise = 50;
    static constexpr int kChestPlaces = 3;

    // Options: `record`, the chapter's fields (its id finds the live record).
    explicit DungeonLevelView(const Json& options = Json::object());
    void onNodeEnter() override;

    void loadInfo();
    void loadAwardPrompt();
    // Opens the level card of the chapter's index-th level (from 1) in id order; null when the
    // chapter has no such level.
    std::shared_ptr<DungeonLevelItem> openSeq(const std::shared_ptr<LevelChapterModels>& chapter, int index);

    std::shared_ptr<LevelChapterModels> record;
    std::vector<platform::NodePtr> points;
    std::vector<platform::NodePtr> lines;
    platform::NodePtr pointer;
    std::shared_ptr<platform::ProgressTimer> bar;
    // Redraws run (tests and the benchmark count them).
    int redraws = 0;

private:
    std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
    bool bound_ = false;
};

}  // namespace qz
