#pragma once

#include <string>

#include "platform/scene/Node.h"
#include "platform/scene/SpriteFrame.h"

namespace platform {

// A nine-slice sprite: the corners keep their size, the edges and the centre stretch to the
// content size. Cap insets are the centre rectangle in the image's own pixels; a zero rectangle
// means the middle third in both directions. Insets reaching past the image are clamped to it.
class Scale9Sprite : public Node {
public:
    static std::shared_ptr<Scale9Sprite> create();
    static std::shared_ptr<Scale9Sprite> create(const std::string& filename, const Rect& capInsets = {});
    static std::shared_ptr<Scale9Sprite> createWithSpriteFrame(const SpriteFramePtr& frame, const Rect& capInsets = {});
    static std::shared_ptr<Scale9Sprite> createWithSpriteFrameName(const std::string& name, const Rect& capInsets = {});
    Scale9Sprite();
    const char* kindName() const override { return "Scale9Sprite"; }

    void setSpriteFrame(const SpriteFramePtr& frame);
    const SpriteFramePtr& getSpriteFrame() const { return frame_; }
    void setCapInsets(const Rect& insets);
    // The insets in force (after the default and the clamp).
    const Rect& getCapInsets() const { return insets_; }
    const Size& getOriginalSize() const { return originalSize_; }
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return getContentSize(); }
    const std::string& getMissingName() const { return missing_; }

    // The nine destination rectangles in node space (left to right, bottom to top; empty ones
    // included), as drawn.
    std::vector<Rect> sliceRects() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
              const Color3B& color) override;

private:
    SpriteFramePtr frame_;
    Rect requested_;
    Rect insets_;
    Size originalSize_;
    std::string missing_;
};

}  // namespace platform
