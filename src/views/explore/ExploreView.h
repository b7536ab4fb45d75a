#pragma once

#include <functional>
#include <memory>

#include "platform/scene/Texture.h"
#include "views/ViewStatic.h"

namespace qz {

class ExploreCameraView;
class FightExplore;

// The explore entry: the free explores left today and the two ways to fight the drawn spirit, at
// once (normal explore) or after the camera hunt. A drawn target stays until a fight with it ends.
class ExploreView : public ViewStatic<ExploreView> {
    QZ_CLASS(ExploreView, CCBView)

    static constexpr const char* kLayout = "ccb/views/explore/ExploreView.ccbi";
    static constexpr int kDetector = 110013;
    static constexpr int kNormal = 1;
    static constexpr int kCamera = 2;

    // A page of the feature container, its currency bar on the explore counters.
    static std::shared_ptr<ExploreView> open(const Json& options = Json::object());

    explicit ExploreView(const Json& options = Json::object());

    // "btn1" (type 1) and "btn2" (type 2): the detector check when no free explore is left, then
    // the target, then the fight.
    void onExplore(int type);
    void showCount();

    void onNodeCleanup() override;

    int free_count = 0;
    Json explore_id;  // null when no target is drawn
    std::shared_ptr<FightExplore> fight;

private:
    void withTarget(std::function<void(const Json& row)> go);
    void startFight(const Json& row, int type, const platform::TexturePtr& picture,
                    const std::shared_ptr<ExploreCameraView>& camera);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qz
