#pragma once

#include <memory>
#include <string>

#include "platform/scene/Sprite.h"

namespace qz {

// A sprite that tiles its image over a given size (path lines of the dungeon maps).
class RepeatSprite : public platform::Sprite {
public:
    // Wrapped by the node extensions; content size = size.
    static std::shared_ptr<RepeatSprite> create(const std::string& file, const platform::Size& size);
    const char* kindName() const override { return "RepeatSprite"; }
};

}  // namespace qz
