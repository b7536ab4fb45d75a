#pragma once

#include <memory>

#include "platform/scene/ProgressTimer.h"
#include "views/ViewStatic.h"
#include "views/dungeonEvent/EventOccur.h"

namespace qz {

class DragonBonesNode;

// The thief: tap the thief as often as the time allows, each hit catching a few coins up to a
// maximum; or buy the full catch. The server pays what was caught.
class ThiefEventOccur : public ViewStatic<ThiefEventOccur, EventOccur> {
    QZ_CLASS(ThiefEventOccur, EventOccur)

    static constexpr const char* kLayout = "ccb/views/dungeonEvent/ThiefEventOccur.ccbi";
    static constexpr int kFigure = 180151;
    static constexpr double kTick = 0.2;
    static constexpr double kBlink = 0.1;
    static constexpr double kFigureScale = 2;
    static constexpr double kFirstMark = 9000;
    static constexpr double kSecondMark = 18000;
    static constexpr const char* kFirstFace = "ui/dungeon/xingfen.png";
    static constexpr const char* kSecondFace = "ui/dungeon/gaochao.png";

    enum class Stage { Opening, Playing, Waiting, Result };

    explicit ThiefEventOccur(const Json& options = Json::object());

    void start();
    void hit();
    void tick();
    void buyAll();
    // "close_btn": paused while the leave confirm is open; staying does not count the time it was open.
    void confirmLeave();

    Stage stage() const { return stage_; }
    double caught() const { return catch_; }
    int taps() const { return taps_; }
    double secondsLeft() const { return secondsLeft_; }
    bool paused() const { return paused_; }
    bool bought() const { return bought_; }
    double maximum() const { return max_; }
    const std::shared_ptr<platform::ProgressTimer>& bar() const { return bar_; }

private:
    // The coins of one hit: a whole number within INSTANCE_THIEF_REWARD ("lo:hi"); 0 when unreadable.
    int gain();
    void onPrize(const Json& reply);
    void place(const char* outlet, const char* within, double fraction);
    void climbFaces();
    static double wallSeconds();

    Stage stage_ = Stage::Opening;
    double catch_ = 0;
    int taps_ = 0;
    double secondsLeft_ = 0;
    double lastTick_ = 0;
    bool paused_ = false;
    bool bought_ = false;
    double max_ = 0;
    std::shared_ptr<platform::ProgressTimer> bar_;
    std::shared_ptr<DragonBonesNode> thief_;
};

}  // namespace qz
