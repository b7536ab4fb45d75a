/*
 * Fits a design area into a window at one scale, centred with bars on the spare sides, and maps
 * points both ways while flipping y.
 */
#include "platform/sdl/Letterbox.h"

#include <algorithm>

namespace platform {

namespace {
bool usable(const Size& s) {
    return s.isFinite() && s.width > 0 && s.height > 0;
}
}  // namespace

Letterbox::Letterbox(const Size& design, const Size& window) {
    // Sizes that are not finite and positive leave the members at their defaults, which avoids a
    // division by zero.
    if (!usable(design) || !usable(window)) return;
    design_ = design;
    window_ = window;
    // Design 960x640 in window 1920x1080 gives min(2, 1.6875), so x_ is 150 and y_ is 0.
    scale_ = std::min(window.width / design.width, window.height / design.height);
    x_ = (window.width - design.width * scale_) / 2;
    y_ = (window.height - design.height * scale_) / 2;
}

Vec2 Letterbox::toWindow(const Vec2& p) const {
    return {x_ + p.x * scale_, y_ + (design_.height - p.y) * scale_};
}

Vec2 Letterbox::toDesign(const Vec2& p) const {
    return {(p.x - x_) / scale_, design_.height - (p.y - y_) / scale_};
}

bool Letterbox::contains(const Vec2& p) const {
    return p.x >= x_ && p.x <= x_ + viewportWidth() && p.y >= y_ && p.y <= y_ + viewportHeight();
}

}  // namespace platform
