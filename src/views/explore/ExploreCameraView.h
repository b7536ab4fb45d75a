#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Sprite.h"
#include "platform/scene/Texture.h"
#include "views/ViewStatic.h"

namespace qz {

class DragonBonesNode;

// The camera hunt: the preview fills the screen, a ghost flits across it, a scan shows the target
// drawn for the explore and its fight button raises "start_fight" (view, picture) with the last
// preview frame, or none when no frame came (a desktop build).
class ExploreCameraView : public ViewStatic<ExploreCameraView> {
    QZ_CLASS(ExploreCameraView, CCBView)

    static constexpr const char* kLayout = "ccb/views/explore/ExploreCameraView.ccbi";
    static constexpr const char* kNoCamera = "您的设备没有摄像头，现在将直接进入战斗!";
    static constexpr const char* kNoPermission = "无法打开摄像头,请在手机内允许使用摄像头,当前直接进入战斗!";
    static constexpr const char* kMoveTip = "请依移动您的手机随意拍取.";
    static constexpr const char* kFoundTip = "警告:有异灵在可以探测的范围！是否探测?";
    static constexpr const char* kTargetTip = "警告:发现%s!!!是否挑战!!!";
    static constexpr const char* kLeaveText = "现在退出将会浪费本次探测机会，是否真的要退出？";
    static constexpr const char* kGhost = "res/ui/gost/anim.png";
    static constexpr double kGhostPeriod = 2.1;
    static constexpr double kGhostMove = 0.6;
    static constexpr double kExploreDelay = 4;

    // Opens the camera behind the spinner; `done` hears true once it is open, false after the
    // alert of a camera that cannot open. A call the bridge refused only logs and hides the spinner.
    static void openCamera(std::function<void(bool opened)> done);
    static void closeCamera();
    // A new scene holding the view, pushed. Options: explore_id (the explore_npc row, 0 default).
    static std::shared_ptr<ExploreCameraView> start(const Json& options);

    explicit ExploreCameraView(const Json& options = Json::object());

    // A preview frame: shown covering the screen, with the readout.
    void onFrame(const platform::TexturePtr& texture, double number);
    void showExploreButton();
    void onExplore();
    void onFight();
    void onClose();
    // Closes the camera and pops the scene (once).
    void close();

    void onNodeEnter() override;
    void onNodeCleanup() override;

    Json explore_id;
    platform::TexturePtr camera_texture2d;
    platform::SpritePtr preview;
    platform::SpritePtr ghost;
    std::shared_ptr<DragonBonesNode> target;
    bool scanned = false;
    bool exploreShown = false;
    // The ghost's side and heights and the readout's fraction; tests replace it.
    std::function<double()> random;

private:
    void decorate();
    void dashGhost();
    void showTarget();

    bool started_ = false;
    bool closed_ = false;
};

}  // namespace qz
