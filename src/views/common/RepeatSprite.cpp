/*
 * Builds a sprite whose texture rectangle is the requested size with repeat wrapping on, so a
 * small image repeats across it.
 */
#include "views/common/RepeatSprite.h"

#include "lib/Display.h"

namespace qz {

std::shared_ptr<RepeatSprite> RepeatSprite::create(const std::string& file, const platform::Size& size) {
    auto sprite = platform::Node::make<RepeatSprite>();
    sprite->setTexture(file);
    sprite->setRepeatWrap(true);
    sprite->setTextureRect(platform::Rect(0, 0, size.width, size.height));
    display::warpNode(sprite);
    return sprite;
}

}  // namespace qz
