#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/actions/Easing.h"
#include "platform/scene/Color.h"

namespace platform {

// One loaded skeleton document (see docs/skeleton-format.md), checked and with every reference
// resolved to an index, so that posing never looks a name up. Shared, read-only, by every armature
// built from it.
class SkeletonData {
public:
    // Position, rotation (degrees, clockwise) and scale; a bone's setup pose, an attachment's
    // place on its bone.
    struct Transform {
        double x = 0;
        double y = 0;
        double rotation = 0;
        double scaleX = 1;
        double scaleY = 1;
    };
    struct Bone {
        std::string name;
        int parent = -1;  // an earlier bone, or -1 for a root
        Transform setup;
    };
    struct Attachment {
        std::string name;
        std::string frame;  // a sprite frame name
        Transform transform;
    };
    struct Slot {
        std::string name;
        int bone = 0;
        int attachment = -1;  // the setup attachment, or -1 for none
        Color4B color;
        std::vector<Attachment> attachments;
    };
    // The way from a keyframe to the next.
    struct Curve {
        Easing::Kind easing = Easing::Kind::Linear;
        double rate = 2;
    };
    struct VectorKey {  // translate (added to the setup) and scale (multiplying it)
        double time = 0;
        double x = 0;
        double y = 0;
        Curve curve;
    };
    struct AngleKey {  // rotate, added to the setup
        double time = 0;
        double angle = 0;
        Curve curve;
    };
    struct AttachmentKey {  // switches at its time
        double time = 0;
        int attachment = -1;
    };
    struct ColorKey {
        double time = 0;
        Color4B color;
        Curve curve;
    };
    struct BoneTrack {
        int bone = 0;
        std::vector<VectorKey> translate;
        std::vector<AngleKey> rotate;
        std::vector<VectorKey> scale;
    };
    struct SlotTrack {
        int slot = 0;
        std::vector<AttachmentKey> attachment;
        std::vector<ColorKey> color;
    };
    struct Event {
        double time = 0;
        std::string name;
        Json value;  // a text, a number or null
    };
    struct Animation {
        std::string name;
        double duration = 0;  // one loop, in seconds of data time
        int loop = 0;         // plays this many times; 0 is for ever
        std::vector<BoneTrack> bones;
        std::vector<SlotTrack> slots;
        std::vector<Event> events;  // in time order
    };

    std::string file;  // where it was read from
    std::string name;
    std::vector<Bone> bones;  // parents first
    std::vector<Slot> slots;  // in draw order
    std::vector<Animation> animations;

    // -1 when there is none of that name.
    int findBone(const std::string& boneName) const;
    int findSlot(const std::string& slotName) const;
    int findAnimation(const std::string& animationName) const;
};

using SkeletonDataPtr = std::shared_ptr<const SkeletonData>;

}  // namespace platform
