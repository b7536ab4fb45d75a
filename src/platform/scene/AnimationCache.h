/*
 * Maps names to animations, with one instance shared by the program; an entry keeps its animation
 * alive until it is removed or its name is given to another.
 */
#pragma once

#include <map>
#include <string>

#include "platform/scene/Animation.h"

namespace platform {

// Named frame animations.
class AnimationCache {
public:
    static AnimationCache& shared();

    void addAnimation(const AnimationPtr& animation, const std::string& name);
    AnimationPtr getAnimation(const std::string& name) const;  // null when unknown
    void removeAnimation(const std::string& name);
    void removeAll();
    std::size_t size() const { return animations_.size(); }

private:
    std::map<std::string, AnimationPtr> animations_;
};

}  // namespace platform
