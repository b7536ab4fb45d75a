/*
 * Shows one ring of the scene's frame 1 and turns it at 2.5 times the map's base angle, using the
 * loading, ring and angle code of FightMapLayer.
 */
#include "views/fight/FightMapJinView.h"

namespace qz::fight {

namespace {

constexpr double kNearRate = 2.5;

}  // namespace

std::shared_ptr<FightMapJinView> FightMapJinView::create(const Json& options) {
    return BaseView::create<FightMapJinView>(options);
}

FightMapJinView::FightMapJinView(const Json& options) : FightMapLayer(options) {
    ring_ = addRing(frameName(1), 5);
}

void FightMapJinView::move(double seconds) {
    // With the default 30 degrees per 10 seconds, a move of 2 seconds has a base angle of 6 and
    // turns this ring by 15 degrees.
    turnCounterClockwise(*ring_, seconds, kNearRate * turnAngle(seconds));
}

}  // namespace qz::fight
