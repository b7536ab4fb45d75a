/*
 * Keeps the fill in the node's own colour and opacity, so inherited tint and fading apply to it as
 * to other nodes.
 */
#include "platform/scene/LayerColor.h"

#include "platform/scene/Renderer.h"

namespace platform {

std::shared_ptr<LayerColor> LayerColor::create() {
    return make<LayerColor>();
}

std::shared_ptr<LayerColor> LayerColor::create(const Color4B& color) {
    auto layer = make<LayerColor>();
    layer->setColor(color.rgb());
    layer->setOpacity(color.a);
    return layer;
}

// Starts window-sized, then takes the given size.
std::shared_ptr<LayerColor> LayerColor::create(const Color4B& color, double width, double height) {
    auto layer = create(color);
    layer->setContentSize({width, height});
    return layer;
}

// Opacity 0 means nothing is drawn until a colour's alpha or an opacity is set.
LayerColor::LayerColor() {
    setColor(Color3B::black());
    setOpacity(0);
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
                      const Color3B& color) {
    if (opacity == 0) return;
    renderer.drawSolid({Rect({0, 0}, getContentSize()), nodeToWorld, color, opacity});
}

}  // namespace platform
