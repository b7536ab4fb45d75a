/*
 * Builds the far background from three rings and a bottom strip, and moves them together for one
 * advance of the fighters. The rings turn by different shares of one base angle, which gives the
 * impression of depth, while the strip slides sideways. The moves are relative, so the next call
 * continues from where the last one stopped.
 */
#include "views/fight/FightMapView.h"

#include "lib/Display.h"
#include "lib/NodeExt.h"
#include "platform/actions/MoveBy.h"
#include "platform/scene/Sprite.h"

namespace qz::fight {

namespace {

constexpr int kStripCopies = 5;
constexpr double kStripOverlap = 1.5;
constexpr double kStripSlide = 90;
// Turn of the rings of frames 2, 3 and 4 per unit of the map's angle: the nearer, the faster.
constexpr double kRingRates[3] = {1.1, 0.8, 0.5};

}  // namespace

std::shared_ptr<FightMapView> FightMapView::create(const Json& options) {
    return BaseView::create<FightMapView>(options);
}

FightMapView::FightMapView(const Json& options) : FightMapLayer(options) {
    // Frame 2 goes to index 0 at z-order 4 and frame 4 to index 2 at z-order 2, so lower frame
    // numbers lie in front.
    for (int layer = 2; layer <= 4; ++layer) rings_[layer - 2] = addRing(frameName(layer), 6 - layer);

    strip_ = platform::Node::create();
    double w = 0, h = 0;
    // For a frame 100 wide, the copies start at -1.5, 97, 195.5 and so on, each 98.5 after the one
    // before. The size of the last copy also sets the strip's content size.
    for (int i = 1; i <= kStripCopies; ++i) {
        auto copy = platform::Sprite::createWithSpriteFrameName(frameName(5));
        w = copy->getContentSize().width;
        h = copy->getContentSize().height;
        copy->setAnchorPoint({0, 0});
        // The copies overlap slightly, so no seam shows between them.
        copy->setPosition({w * (i - 1) - kStripOverlap * i, 0});
        strip_->addChild(copy);
    }
    strip_->setContentSize({w * kStripCopies, h});
    strip_->setAnchorPoint({0.5, 0});
    strip_->setPosition({display::cx(), 0});
    strip_->setName("strip");
    addChild(strip_, 1);
}

platform::Node* FightMapView::ring(int layer) const {
    // Other layer numbers give null, so a caller must check before using the result.
    return layer >= 2 && layer <= 4 ? rings_[layer - 2].get() : nullptr;
}

void FightMapView::move(double seconds, std::function<void()> done) {
    const double a = turnAngle(seconds);
    // A base angle of 6 turns the rings by 6.6, 4.8 and 3 degrees.
    for (int i = 0; i < 3; ++i) turnCounterClockwise(*rings_[i], seconds, kRingRates[i] * a);
    // The strip is not put back afterwards; two moves leave it 180 to the left of its start.
    strip_->runAction(platform::MoveBy::create(seconds, {-kStripSlide, 0}));
    // One delay on the view reports the end for the rings and the strip, as they share the same
    // duration.
    NodeExt(*this).performWithDelay(
        [done = std::move(done)] {
            if (done) done();
        },
        seconds);
}

}  // namespace qz::fight
