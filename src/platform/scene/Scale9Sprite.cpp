/*
 * Draws an image as up to nine quads so that it can be resized without distorting its corners. A
 * frame gives the original size, the requested insets are fitted to that size, and sliceRects
 * divides the content box by the result. draw then pairs the destination slices with source spans
 * built from the same insets. When a named image is not found, its name is kept and a single quad
 * carrying that name is drawn instead.
 */
#include "platform/scene/Scale9Sprite.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"

namespace platform {

// Has neither frame nor missing name, so it draws nothing until a frame is set.
std::shared_ptr<Scale9Sprite> Scale9Sprite::create() {
    return make<Scale9Sprite>();
}

std::shared_ptr<Scale9Sprite> Scale9Sprite::create(const std::string& filename, const Rect& capInsets) {
    auto sprite = make<Scale9Sprite>();
    // Stored before the frame is set, because setSpriteFrame applies whatever request is held at
    // that moment.
    sprite->requested_ = capInsets;
    if (const TexturePtr texture = TextureCache::shared().addImage(filename)) {
        // The whole image becomes a single frame, so files and named frames share one drawing
        // path.
        sprite->setSpriteFrame(std::make_shared<SpriteFrame>(texture, Rect({0, 0}, texture->getContentSize()), false,
                                                             Vec2(0, 0), texture->getContentSize()));
    } else {
        sprite->missing_ = filename;
    }
    return sprite;
}

std::shared_ptr<Scale9Sprite> Scale9Sprite::createWithSpriteFrame(const SpriteFramePtr& frame, const Rect& capInsets) {
    auto sprite = make<Scale9Sprite>();
    sprite->requested_ = capInsets;
    sprite->setSpriteFrame(frame);
    return sprite;
}

std::shared_ptr<Scale9Sprite> Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    const SpriteFramePtr frame = SpriteFrameCache::shared().getSpriteFrameByName(name);
    if (!frame) {
        Console::shared().print("[ERR] Scale9Sprite: sprite frame not found: " + name);
        // A usable node comes back even without a frame; the request is kept and takes effect once
        // setSpriteFrame is called.
        auto sprite = make<Scale9Sprite>();
        sprite->requested_ = capInsets;
        sprite->missing_ = name;
        return sprite;
    }
    return createWithSpriteFrame(frame, capInsets);
}

Scale9Sprite::Scale9Sprite() {
    setAnchorPoint({0.5, 0.5});
}

// The original size must be updated before the insets are fitted to it. Passing null leaves a zero
// original size and clears the missing name, so nothing is drawn.
void Scale9Sprite::setSpriteFrame(const SpriteFramePtr& frame) {
    frame_ = frame;
    missing_.clear();
    originalSize_ = frame ? frame->getRect().size : Size();
    // The frame's size is adopted only while the content size is still zero; a size set earlier is
    // kept when the frame changes.
    if (frame && getContentSize() == Size()) setContentSize(originalSize_);
    setCapInsets(requested_);
}

void Scale9Sprite::setCapInsets(const Rect& insets) {
    // The raw request is remembered, not the fitted result, so a later frame of another size gets
    // its insets worked out afresh.
    requested_ = insets;
    const double w = originalSize_.width;
    const double h = originalSize_.height;
    // A request that is not finite falls back to the thirds, as a zero one does. A 90 by 60 image
    // then has its centre at (30, 20), 30 by 20 in size.
    if (insets.equalsZero() || !insets.origin.isFinite() || !insets.size.isFinite()) {
        insets_ = {w / 3, h / 3, w / 3, h / 3};
        return;
    }
    // The origin is clamped first and the size then limited to what remains. With a width of 30,
    // an inset at x 20 that is 20 wide is cut to 10.
    const double x = std::clamp(insets.origin.x, 0.0, w);
    const double y = std::clamp(insets.origin.y, 0.0, h);
    insets_ = {x, y, std::clamp(insets.size.width, 0.0, w - x), std::clamp(insets.size.height, 0.0, h - y)};
}

namespace {
// Three spans along one axis: the two caps keep their size unless the whole is smaller, when
// they shrink in proportion and the middle vanishes.
void spans(double first, double last, double total, double out[4]) {
    // Caps of 10 and 10 in a total of 100 give 0, 10, 90, 100. In a total of 10 they are halved
    // and give 0, 5, 5, 10, leaving no middle.
    const double caps = first + last;
    const double k = caps > total && caps > 0 ? total / caps : 1.0;
    out[0] = 0;
    out[1] = first * k;
    out[2] = total - last * k;
    out[3] = total;
}
}  // namespace

std::vector<Rect> Scale9Sprite::sliceRects() const {
    const Size size = getContentSize();
    double xs[4], ys[4];
    // The end cap is what the image has left beyond the insets. Both caps are in image units and
    // carry over unscaled to node units when the box is large enough.
    spans(insets_.getMinX(), originalSize_.width - insets_.getMaxX(), size.width, xs);
    spans(insets_.getMinY(), originalSize_.height - insets_.getMaxY(), size.height, ys);
    std::vector<Rect> out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            out.emplace_back(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
    }
    return out;
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
                        const Color3B& color) {
    if (!frame_) {
        // Without a name there is no image to report, as after create() with no arguments.
        if (missing_.empty()) return;
        DrawQuad quad;
        quad.missingName = missing_;
        quad.rect = Rect({0, 0}, getContentSize());
        quad.transform = nodeToWorld;
        quad.color = color;
        quad.opacity = opacity;
        renderer.drawQuad(quad);
        return;
    }
    // Source spans in the image (its rows counted from the top, as images are stored).
    const Rect& src = frame_->getRect();
    // These cuts are measured from the lower left of the image, matching the order of the
    // destination slices; only the texture rectangle below is turned round.
    const double sx[4] = {0, insets_.getMinX(), insets_.getMaxX(), originalSize_.width};
    const double sy[4] = {0, insets_.getMinY(), insets_.getMaxY(), originalSize_.height};
    const std::vector<Rect> slices = sliceRects();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The index relies on sliceRects filling row by row from the bottom, three to a row.
            const Rect& dst = slices[static_cast<std::size_t>(row * 3 + col)];
            // Vanished slices are skipped, such as the middle of a box smaller than its caps.
            if (dst.size.width <= 0 || dst.size.height <= 0) continue;
            DrawQuad quad;
            quad.texture = frame_->getTexture().get();
            // Distance from the image's top to this slice's upper edge. With height 60 and cuts at
            // 20 and 40, the bottom row starts 40 down and the top row at 0.
            const double top = originalSize_.height - sy[row + 1];
            quad.textureRect = {src.origin.x + sx[col], src.origin.y + top, sx[col + 1] - sx[col],
                                sy[row + 1] - sy[row]};
            quad.rect = dst;
            quad.transform = nodeToWorld;
            quad.color = color;
            quad.opacity = opacity;
            renderer.drawQuad(quad);
        }
    }
}

}  // namespace platform
