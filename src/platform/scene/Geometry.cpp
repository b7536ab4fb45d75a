/*
 * Builds the matrix of a placed node and bounds a transformed rectangle, both computed from their
 * arguments alone.
 */
#include "platform/scene/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

AffineTransform AffineTransform::placed(double x, double y, double degrees, double scaleX, double scaleY) {
    const double radians = degrees * std::numbers::pi / 180.0;
    // Zero degrees gives exactly 1 and 0. At 90 degrees and unit scale, (1, 0) maps to about (0,
    // -1).
    const double c = degrees == 0 ? 1.0 : std::cos(radians);
    const double s = degrees == 0 ? 0.0 : std::sin(radians);
    return {scaleX * c, -scaleX * s, scaleY * s, scaleY * c, x, y};
}

// Rotation or a negative scale can make any corner the extreme one, so all four count.
Rect AffineTransform::applyToRect(const Rect& r) const {
    const Vec2 p[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                       apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace platform
