#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/scene/Node.h"
#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

class LevelChapterModels;
class DungeonLevelView;

// The world map of the normal chapters: one card per reached chapter at its share of the map
// picture, the pointer over the last reached chapter that still has a level without a star, and
// the elite chapters' button.
class DungeonMapView : public ViewStatic<DungeonMapView> {
    QZ_CLASS(DungeonMapView, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/DungeonMapView.ccbi";
    static constexpr double kPointerRise = 100;
    static constexpr double kBlockerTail = 0.2;

    // Every node factory stays reachable beside the class's own `create`.
    using CCBLayer::create;

    // Opens the map with the cloud transition (the main city's way in); nothing while a
    // transition runs.
    static void create();
    static bool transitionRunning();
    // Locked when the chapter, or its level of that sequence, cannot be attacked; a chapter or
    // level the stores do not hold counts as locked (logged).
    static bool isLock(const Json& chapterId, const Json& sequence);
    // The map as the only page, with the chapter page and the level card of that sequence on top;
    // nothing for a locked target.
    static void gotoIt(const Json& chapterId, const Json& sequence);

    explicit DungeonMapView(const Json& options = Json::object());
    void onNodeEnter() override;

    void loadInfo();
    void showMoveTo();
    std::shared_ptr<DungeonLevelView> onOpenLevel(const std::shared_ptr<LevelChapterModels>& chapter);
    std::shared_ptr<DungeonLevelView> openLevel(const std::shared_ptr<LevelChapterModels>& chapter,
                                                const Json& sequence = nullptr);
    void showElite();

    // The map picture: the scroll view's content.
    platform::NodePtr map() const;

    std::vector<platform::NodePtr> cards;
    platform::NodePtr pointer;
    std::optional<platform::Vec2> marked;
    int redraws = 0;

private:
    std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
    bool bound_ = false;
};

}  // namespace qz
