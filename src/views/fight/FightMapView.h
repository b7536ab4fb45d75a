#pragma once

#include <functional>

#include "views/fight/FightMapLayer.h"

namespace qz::fight {

// The far background: three rings (frames 2, 3, 4 at z-orders 4, 3, 2) and a strip of five copies
// of frame 5 (z-order 1) standing on the bottom of the screen.
class FightMapView : public FightMapLayer {
    QZ_CLASS(FightMapView, FightMapLayer)

    static std::shared_ptr<FightMapView> create(const Json& options = Json::object());
    explicit FightMapView(const Json& options = Json::object());

    // Turns the rings by 1.1 a, 0.8 a and 0.5 a counter-clockwise and slides the strip 90 px left
    // over `seconds`; `done` after that, as a delay on this view.
    void move(double seconds, std::function<void()> done);

    platform::Node* ring(int layer) const;  // layer 2, 3 or 4
    platform::Node* strip() const { return strip_.get(); }

private:
    platform::NodePtr rings_[3];
    platform::NodePtr strip_;
};

}  // namespace qz::fight
