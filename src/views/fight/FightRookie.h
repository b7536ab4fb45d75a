#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/Controller.h"
#include "platform/scene/Node.h"

namespace qz {

class DialogBox;
class FightView;

// The script of one tutorial wave: the wave's rows of "battle_rookie" play at their time codes,
// pausing the fight for dialogue bubbles and, on a code's last line with `vfx_place`, a hand whose
// first tap resumes the fight and taps the control under it.
class FightRookie : public Controller {
    QZ_CLASS(FightRookie, Controller)

    static constexpr double kBandHeight = 240;
    static constexpr double kBandY = 25;
    static constexpr int kBandOpacity = 100;
    static constexpr double kSlideSeconds = 0.5;
    static constexpr double kPushOutSeconds = 0.3;
    static constexpr double kMargin = 30;
    static constexpr int kMaxBubbles = 3;
    static constexpr double kHandLeft = 50;
    static constexpr double kHandNudge = 10;
    static constexpr double kHandStep = 0.15;
    static constexpr double kTapDelay = 0.1;
    static constexpr double kSkillEnergy = 50;
    static constexpr const char* kArrow = "res/ui/rookie/arrow.png";
    static constexpr const char* kPlayer = "PLAYER";
    // The time codes and the app events that play them.
    static const std::vector<std::pair<int, std::string>>& codes();

    static FightRookie* getInstance();
    static void destroyInstance();
    // Makes the instance when there is none and selects the wave's rows.
    static FightRookie& init(int wave);

    FightRookie();
    ~FightRookie() override;
    void release() override;

    void setSequence(int wave);
    void onType(int code, FightView* view);
    void playAll(const Json& rows, FightView* view);
    void play(const Json& row, std::function<void()> next, FightView* view);
    void hideDialog();
    void fadeOutDialog(double height);
    void showHand(const Json& row, FightView* view);

    int sequence = 0;
    Json tabledata = Json::array();
    platform::NodePtr bgLayer;
    platform::NodePtr touch_mask;
    platform::NodePtr hand;

private:
    void step(const Json& rows, std::size_t index, FightView* view);
    void resume(FightView* view);

    std::vector<std::shared_ptr<DialogBox>> bubbles_;
    std::function<void()> onTap_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qz
