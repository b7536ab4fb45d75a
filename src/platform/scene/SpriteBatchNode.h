#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/scene/Node.h"
#include "platform/scene/Texture.h"

namespace platform {

// A parent for sprites that share one texture. It keeps the texture and a capacity (how many
// children it expects); its children draw as usual, in the ordinary tree order.
class SpriteBatchNode : public Node {
public:
    static constexpr std::size_t kDefaultCapacity = 29;

    // The image through the texture cache; a missing image logs and leaves the batch without a
    // texture (its children still draw).
    static std::shared_ptr<SpriteBatchNode> create(const std::string& file, std::size_t capacity = kDefaultCapacity);
    static std::shared_ptr<SpriteBatchNode> createWithTexture(const TexturePtr& texture,
                                                              std::size_t capacity = kDefaultCapacity);

    SpriteBatchNode(TexturePtr texture, std::size_t capacity);
    const char* kindName() const override { return "SpriteBatchNode"; }

    const TexturePtr& getTexture() const { return texture_; }
    std::size_t getCapacity() const { return capacity_; }

private:
    TexturePtr texture_;
    std::size_t capacity_;
};

using SpriteBatchNodePtr = std::shared_ptr<SpriteBatchNode>;

}  // namespace platform
