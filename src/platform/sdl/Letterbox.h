#pragma once

#include "platform/scene/Geometry.h"

namespace platform {

// The show-whole fit of the design space into a window: one uniform scale, the design centred,
// black bars on the two sides the aspect leaves over. Window pixels have their origin at the top
// left with y down; design space has it at the bottom left with y up.
class Letterbox {
public:
    Letterbox() = default;
    // A non-positive or non-finite size on either side gives the identity fit of a 1 x 1 window.
    Letterbox(const Size& design, const Size& window);

    double scale() const { return scale_; }
    // The design area in window pixels (origin top left).
    double viewportX() const { return x_; }
    double viewportY() const { return y_; }
    double viewportWidth() const { return design_.width * scale_; }
    double viewportHeight() const { return design_.height * scale_; }
    const Size& design() const { return design_; }
    const Size& window() const { return window_; }

    Vec2 toWindow(const Vec2& designPoint) const;
    Vec2 toDesign(const Vec2& windowPoint) const;
    // True when the window point falls on the design area (the bars are outside it).
    bool contains(const Vec2& windowPoint) const;

private:
    Size design_{1, 1};
    Size window_{1, 1};
    double scale_ = 1;
    double x_ = 0;
    double y_ = 0;
};

}  // namespace platform
