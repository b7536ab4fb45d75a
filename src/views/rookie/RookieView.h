#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/scene/Geometry.h"
#include "platform/scene/Node.h"
#include "platform/touch/EventListenerTouchOneByOne.h"
#include "platform/touch/TouchInjector.h"
#include "views/CCBView.h"

namespace qz {

// The guide's overlay: a dialogue step has the guide character say its line and waits for
// `start_btn`; a pointing step blinks a frame and a hand on one rectangle of the screen. Every
// touch of the player is blocked; a tap inside the active rectangle is passed on as one tap of the
// client's own at its centre, which reaches the control beneath. Raises "end" when the steps run
// out or `back_btn` is tapped, and removes itself.
class RookieView : public CCBView {
    QZ_CLASS(RookieView, CCBView)

    static constexpr const char* kLayout = "ccb/views/rookie/RookieView.ccbi";
    static constexpr const char* kHalo = "res/ui/rookie/halo.png";
    static constexpr const char* kArrow = "res/ui/rookie/arrow.png";
    static constexpr double kShrink = 0.3;
    static constexpr double kStepGap = 0.1;  // a step's wait without `time`, and the pause after a tap
    // The finger the passed-on tap uses, apart from the player's.
    static constexpr int kTapFinger = 1000;

    // The view with the steps (sorted by id), centred, screen-sized, on the running scene at
    // RookieView; null when no scene runs.
    static std::shared_ptr<RookieView> create(std::vector<Json> steps);

    explicit RookieView(std::vector<Json> steps);

    // The target rectangle of a pointing step, in screen points.
    static platform::Rect targetRect(const Json& step);
    // Where the hand's right-middle point goes for that rectangle, and whether it is mirrored
    // (right of the rectangle, pointing left) because the left side has no room for it.
    struct HandPlace {
        platform::Vec2 point;
        bool mirrored = false;
    };
    static HandPlace handPlace(const platform::Rect& rect, double handWidth);

    void nextStep();
    // Raises "end" once and removes the view.
    void end();

    // --- fields -------------------------------------------------------------------------------------
    std::deque<Json> steps;
    Json step;
    platform::NodePtr hand;
    platform::NodePtr frame;
    std::optional<platform::Rect> target;
    // The mark of the tap passed on, let through once by its identity (0: none waiting).
    std::uint64_t passMark = 0;

private:
    void blockTouches();
    void onStart();
    void showPointing();
    bool onTouchBegan(const platform::Touch& touch);
    void onTouchEnded(const platform::Touch& touch);

    platform::TouchListenerPtr listener_;
    platform::TouchInjector injector_;
    bool ended_ = false;
};

}  // namespace qz
