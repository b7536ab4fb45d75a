/*
 * Builds the batch from a file through the texture cache or from a given texture. A null texture
 * is passed on unchecked, and the capacity is merely stored: it reserves and limits nothing here.
 */
#include "platform/scene/SpriteBatchNode.h"

#include "platform/scene/TextureCache.h"

namespace platform {

std::shared_ptr<SpriteBatchNode> SpriteBatchNode::create(const std::string& file, std::size_t capacity) {
    // The cache logs a miss with its reason.
    return createWithTexture(TextureCache::shared().addImage(file), capacity);
}

std::shared_ptr<SpriteBatchNode> SpriteBatchNode::createWithTexture(const TexturePtr& texture, std::size_t capacity) {
    return make<SpriteBatchNode>(texture, capacity);
}

SpriteBatchNode::SpriteBatchNode(TexturePtr texture, std::size_t capacity)
    : texture_(std::move(texture)), capacity_(capacity) {}

}  // namespace platform
