#pragma once

#include <memory>

#include "views/CCBView.h"

namespace qz {

class LevelChapterModels;

// The chapter card of the world map: picture, chest prompt, "第N章 name" and the stars.
class DungeonInfo : public CCBView {
    QZ_CLASS(DungeonInfo, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/DungeonInfo.ccbi";
    static void registerClass();

    // Options: `record`, the chapter's fields (its id finds the live record); drawn at once.
    explicit DungeonInfo(const Json& options = Json::object());
    void loadInfo();

    std::shared_ptr<LevelChapterModels> record;
};

}  // namespace qz
