#pragma once

#include <map>
#include <string>

#include "platform/scene/SpriteFrame.h"

namespace platform {

// Named sprite frames (the images of sprite sheets).
class SpriteFrameCache {
public:
    static SpriteFrameCache& shared();

    void addSpriteFrame(const SpriteFramePtr& frame, const std::string& name);
    // Null when there is no frame of that name (no log: callers often probe).
    SpriteFramePtr getSpriteFrameByName(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const { return frames_.count(name) != 0; }
    void removeSpriteFrameByName(const std::string& name);
    // Drops every frame that nothing but the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    std::size_t size() const { return frames_.size(); }

private:
    std::map<std::string, SpriteFramePtr> frames_;
};

}  // namespace platform
