#pragma once

#include "platform/scene/Color.h"
#include "platform/scene/Layer.h"

namespace platform {

// A layer filled with one colour (the dimming mask of popups). The colour's alpha is its opacity.
class LayerColor : public Layer {
public:
    static std::shared_ptr<LayerColor> create();  // transparent black, window-sized
    static std::shared_ptr<LayerColor> create(const Color4B& color);
    static std::shared_ptr<LayerColor> create(const Color4B& color, double width, double height);
    LayerColor();
    const char* kindName() const override { return "LayerColor"; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
              const Color3B& color) override;
};

}  // namespace platform
