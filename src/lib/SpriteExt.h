#pragma once

#include <string>

#include "lib/NodeExt.h"
#include "platform/scene/Sprite.h"

namespace qz {

// The sprite family (CCSpriteExtend): the node extensions and setTextureFromFrameCache.
class SpriteExt : public NodeExt {
public:
    // Sets the sprite family (no wrapped mark); returns the sprite.
    static platform::SpritePtr extend(const platform::SpritePtr& sprite);

    explicit SpriteExt(platform::SpritePtr sprite);

    platform::Sprite& sprite() const { return *sprite_; }

    // The whole texture of the sprite-frame cache's frame of that name when there is one, else the
    // texture of the file of that name (a missing file is the sprite's logged miss).
    SpriteExt& setTextureFromFrameCache(const std::string& name);

private:
    platform::SpritePtr sprite_;
};

}  // namespace qz
