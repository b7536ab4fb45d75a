#pragma once

#include <map>
#include <string>

#include "platform/scene/SpriteFrame.h"

namespace platform {

// Named sprite frames (the images of sprite sheets).
class SpriteFrameCache {
public:
    static SpriteFrameCache& shared();

    static constexpr const char* kSheetFormat = "qz-sheet";
    static constexpr int kSheetVersion = 1;
    static constexpr std::size_t kMaxSheetBytes = 1024 * 1024;
    static constexpr std::size_t kMaxSheetFrames = 4096;
    static constexpr int kMaxSheetNesting = 8;
    static constexpr std::size_t kMaxFrameNameLength = 128;

    void addSpriteFrame(const SpriteFramePtr& frame, const std::string& name);
    // Adds every frame of a sprite sheet (JSON of the "qz-sheet" format at the sheet's path, see
    // docs/sheet-format.md); its image is found beside it and enters the texture cache. A sheet
    // that cannot be read (missing, malformed, a frame outside the image, a name twice, its image
    // missing) is one "[ERR]" line naming the file and the place, and false: then neither its
    // frames nor its image enter a cache. Frames of a name already known are replaced.
    bool addSpriteFramesWithFile(const std::string& sheetFile);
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
