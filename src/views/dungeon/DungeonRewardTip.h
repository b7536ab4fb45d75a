#pragma once

#include <memory>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

class LevelChapterModels;

// The star chest popup: the chest's first three rewards and its claim button.
class DungeonRewardTip : public ViewStatic<DungeonRewardTip> {
    QZ_CLASS(DungeonRewardTip, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/DungeonRewardTip.ccbi";
    static constexpr int kSlots = 3;
    static constexpr double kFrameDelay = 0.125;

    // The popup for the chest at that position (1 onward) of the chapter; a position the chapter
    // has no chest for is logged and opens nothing (null).
    static std::shared_ptr<DungeonRewardTip> open(const std::shared_ptr<LevelChapterModels>& chapter, int position);

    // Options: `record` (the chapter's fields) and `id` (the chest's position).
    explicit DungeonRewardTip(const Json& options = Json::object());
    void onNodeEnter() override;
    void loadInfo();
    // The chest's entry of getAwards; null when the position holds none.
    Json chest() const;

    std::shared_ptr<LevelChapterModels> record;
    int position = 0;

private:
    void onGetAward();
    bool bound_ = false;
};

}  // namespace qz
