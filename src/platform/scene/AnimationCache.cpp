/*
 * Keeps animations by name in one shared map and hands out shared pointers, so an animation a
 * caller holds outlives its removal here.
 */
#include "platform/scene/AnimationCache.h"

#include "platform/scene/SceneError.h"

namespace platform {

AnimationCache& AnimationCache::shared() {
    static AnimationCache cache;
    return cache;
}

void AnimationCache::addAnimation(const AnimationPtr& animation, const std::string& name) {
    if (!animation || name.empty()) throw SceneError("addAnimation: an animation and a name are required");
    // A name already in use is pointed at the new animation; holders of the old one keep theirs.
    animations_[name] = animation;
}

AnimationPtr AnimationCache::getAnimation(const std::string& name) const {
    const auto found = animations_.find(name);
    return found == animations_.end() ? nullptr : found->second;
}

void AnimationCache::removeAnimation(const std::string& name) {
    animations_.erase(name);
}

void AnimationCache::removeAll() {
    animations_.clear();
}

}  // namespace platform
