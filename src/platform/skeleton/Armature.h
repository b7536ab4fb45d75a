#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Node.h"
#include "platform/scene/SpriteFrame.h"
#include "platform/skeleton/SkeletonData.h"

namespace platform {

// A skeleton on the stage: a display node (kind "Armature") that draws its slots' attachments,
// posed by the animation it plays. The pose at a time is a pure function of that time; time moves
// only through advance() (the world clock calls it). It keeps its data alive.
class Armature : public Node {
public:
    enum class NoticeType { Start, FrameEvent, LoopComplete, Complete };
    struct Notice {
        NoticeType type = NoticeType::Start;
        std::string animation;
        std::string name;  // a frame event's name
        Json value;        // a frame event's value
    };
    using Listener = std::function<void(Armature& armature, const Notice& notice)>;
    using ListenerId = std::uint64_t;

    // The attachments' frames are looked up in the sprite-frame cache now; a missing one is an
    // "[ERR]" line and drawn as a placeholder box.
    static std::shared_ptr<Armature> create(SkeletonDataPtr data);
    explicit Armature(SkeletonDataPtr data);
    ~Armature() override;
    const char* kindName() const override { return "Armature"; }

    const SkeletonDataPtr& getData() const { return data_; }
    const std::string& getName() const { return data_ ? data_->name : empty_; }

    // --- playback -----------------------------------------------------------------------------
    bool hasAnimation(const std::string& name) const;
    // One loop, in data time (the time scale does not count); 0 for an unknown name.
    double getAnimationDuration(const std::string& name) const;
    // Plays from the start; the start notice comes with the first advance. False (and nothing
    // changes) for an unknown name.
    bool gotoAndPlay(const std::string& name);
    // Shows the animation's first pose and stays there.
    bool gotoAndStop(const std::string& name);
    // Holds the current pose; play() goes on from it (or, once complete or with no animation
    // yet, plays the current or first animation from the start).
    void stop();
    void play();
    bool isPlaying() const { return playing_; }
    bool isComplete() const { return complete_; }
    const std::string& getCurrentAnimationName() const;
    // Where in the current loop the play head is, in data time.
    double getCurrentTime() const { return local_; }

    // Not negative, finite (else SceneError).
    void setTimeScale(double scale);
    double getTimeScale() const { return timeScale_; }

    // Moves the play head by `dt` seconds times the time scale, with the notices passed on the
    // way, in time order. A notice may change or stop playback; the rest of the step is then dropped.
    void advance(double dt);

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // Leaves the world clock, drops its listeners and its data; it draws nothing afterwards.
    void dispose();
    bool isDisposed() const { return !data_; }

    // --- look ---------------------------------------------------------------------------------
    // Multiplies red, green and blue of every display (each 0..1 as a rule; not negative).
    void setColorMultiplier(double r, double g, double b);
    double getColorMultiplierR() const { return mulR_; }
    double getColorMultiplierG() const { return mulG_; }
    double getColorMultiplierB() const { return mulB_; }

    // A bone's transform in the armature's node space at the current pose (identity for an
    // unknown bone).
    AffineTransform getBoneWorldTransform(const std::string& bone);
    Vec2 getBoneWorldPosition(const std::string& bone) { return getBoneWorldTransform(bone).apply({0, 0}); }
    // The attachment a slot shows now ("" for none).
    std::string getSlotAttachment(const std::string& slot);
    Color4B getSlotColor(const std::string& slot);

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
              const Color3B& color) override;

private:
    struct ListenerEntry {
        ListenerId id = 0;
        Listener listener;
    };

    // False when a listener changed playback (the caller stops there).
    bool notify(NoticeType type, const std::string& name = "", const Json& value = Json());
    void pose();
    void select(int animation);

    static const std::string empty_;

    SkeletonDataPtr data_;
    std::vector<std::vector<SpriteFramePtr>> frames_;         // per slot, per attachment
    std::vector<std::vector<AffineTransform>> attachmentXf_;  // per slot, per attachment
    // The tracks of the current animation by bone and slot (null when not keyed).
    std::vector<const SkeletonData::BoneTrack*> boneTracks_;
    std::vector<const SkeletonData::SlotTrack*> slotTracks_;

    int animation_ = -1;
    double local_ = 0;
    std::int64_t loopsDone_ = 0;
    bool playing_ = false;
    bool complete_ = false;
    bool startPending_ = false;
    std::size_t nextEvent_ = 0;  // the current loop's first event not yet noticed
    double timeScale_ = 1;
    std::uint64_t generation_ = 0;

    bool poseDirty_ = true;
    std::vector<AffineTransform> boneWorld_;
    std::vector<int> slotAttachment_;
    std::vector<Color4B> slotColor_;

    double mulR_ = 1, mulG_ = 1, mulB_ = 1;
    std::vector<ListenerEntry> listeners_;
    ListenerId nextListener_ = 1;
};

using ArmaturePtr = std::shared_ptr<Armature>;

}  // namespace platform
