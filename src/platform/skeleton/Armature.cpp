/*
 * Plays keyframed skeleton animations and draws their slots as quads. Choosing an animation points
 * per-bone and per-slot tracks at its keys; advance() then moves the play head and sends notices,
 * while pose() turns the head's time into bone transforms, attachments and colours only when a
 * reader or draw() needs them. A dirty flag links the two halves, so several steps between draws
 * cost one pose. Listeners may change playback from inside a notice: a generation counter tells
 * the running step to give up. After dispose() the skeleton data is gone and the lookups answer
 * with empty values.
 */
#include "platform/skeleton/Armature.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Console.h"
#include "platform/ErrorGuard.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/skeleton/WorldClock.h"

namespace platform {

namespace {

// Frame times add up with rounding; a loop ends within this of its duration.
constexpr double kTimeSlack = 1e-7;
// One step notices at most this many loops; a longer step skips the loops in between.
constexpr int kMaxLoopsPerStep = 64;
// The side of the box drawn for an attachment whose frame is missing.
constexpr double kPlaceholderSide = 40;

AffineTransform local(const SkeletonData::Transform& t) {
    return AffineTransform::placed(t.x, t.y, t.rotation, t.scaleX, t.scaleY);
}

// The keyframe in force at t: the last at or before it (the first before the first).
template <class Key>
std::size_t keyAt(const std::vector<Key>& keys, double t) {
    // The search finds the first key strictly later than t, so of several keys at one time the
    // last wins: times 0, 0.5, 0.5, 1 at t = 0.5 give index 2. Keys must be sorted by time. An
    // empty list also gives 0, which is no valid index there.
    const auto after = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const Key& k) { return v < k.time; });
    return after == keys.begin() ? 0 : static_cast<std::size_t>(after - keys.begin()) - 1;
}

// That keyframe, and the eased fraction of the way to the next one (0 past the last).
template <class Key>
std::pair<std::size_t, double> locate(const std::vector<Key>& keys, double t) {
    const std::size_t i = keyAt(keys, t);
    // Covers the last key, an empty list and a time at or before the first key; none of them has
    // anything to blend.
    if (i + 1 >= keys.size() || t <= keys[i].time) return {i, 0};
    const Key& a = keys[i];
    const double span = keys[i + 1].time - a.time;
    // Keys at 0.2 and 0.6 with t = 0.3 give 0.25 before easing.
    const double f = span > 0 ? (t - a.time) / span : 1;
    return {i, Easing::apply(a.curve.easing, a.curve.rate, f)};
}

double lerp(double a, double b, double f) {
    return a + (b - a) * f;
}

std::uint8_t lerpChannel(std::uint8_t a, std::uint8_t b, double f) {
    // Clamped before the cast, because a fraction above 1 would otherwise wrap: 200 to 250 at 1.2
    // is 260 and becomes 255.
    return static_cast<std::uint8_t>(std::clamp(std::lround(lerp(a, b, f)), 0L, 255L));
}

// The fallback is the value that changes nothing for the track: 0 for a move, 1 for a scale.
Vec2 sampleVector(const std::vector<SkeletonData::VectorKey>& keys, double t, double fallback) {
    if (keys.empty()) return {fallback, fallback};
    const auto [i, f] = locate(keys, t);
    const auto& a = keys[i];
    if (f == 0 || i + 1 >= keys.size()) return {a.x, a.y};
    const auto& b = keys[i + 1];
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f)};
}

double sampleAngle(const std::vector<SkeletonData::AngleKey>& keys, double t) {
    if (keys.empty()) return 0;
    const auto [i, f] = locate(keys, t);
    if (f == 0 || i + 1 >= keys.size()) return keys[i].angle;
    // Angles blend as plain numbers, not the shorter way round: 350 to 10 is 180 at the halfway
    // point.
    return lerp(keys[i].angle, keys[i + 1].angle, f);
}

// Needs at least one key; pose() checks that before calling.
Color4B sampleColor(const std::vector<SkeletonData::ColorKey>& keys, double t) {
    const auto [i, f] = locate(keys, t);
    const Color4B& a = keys[i].color;
    if (f == 0 || i + 1 >= keys.size()) return a;
    const Color4B& b = keys[i + 1].color;
    return {lerpChannel(a.r, b.r, f), lerpChannel(a.g, b.g, f), lerpChannel(a.b, b.b, f), lerpChannel(a.a, b.a, f)};
}

std::uint8_t scaled(std::uint8_t v, double factor) {
    // Adding 0.5 makes the cast round to nearest, and the test below saturates: 200 by 1.5 gives
    // 255, not a wrapped value.
    const double x = v * factor + 0.5;  // not negative: both parts are not
    return x >= 255 ? 255 : static_cast<std::uint8_t>(x);
}

}  // namespace

// Lets getCurrentAnimationName() return a reference even when no animation is chosen.
const std::string Armature::empty_;

std::shared_ptr<Armature> Armature::create(SkeletonDataPtr data) {
    return make<Armature>(std::move(data));
}

Armature::Armature(SkeletonDataPtr data) : data_(std::move(data)) {
    if (!data_) throw SceneError("Armature: no skeleton data");
    const SpriteFrameCache& cache = SpriteFrameCache::shared();
    for (const auto& slot : data_->slots) {
        auto& frames = frames_.emplace_back();
        auto& xf = attachmentXf_.emplace_back();
        for (const auto& attachment : slot.attachments) {
            SpriteFramePtr frame = cache.getSpriteFrameByName(attachment.frame);
            if (!frame) {
                Console::shared().print("[ERR] Armature " + data_->name +
                                        ": sprite frame not found: " + attachment.frame + " (slot " + slot.name + ")");
            }
            // A missing frame is kept as null so that this list stays in step with the slot's
            // attachments; draw() uses one index for both.
            frames.push_back(std::move(frame));
            xf.push_back(local(attachment.transform));
        }
    }
    // These arrays are indexed by bone or slot number. A null track means the animation leaves
    // that part in its setup pose, and attachment -1 means nothing is shown.
    boneTracks_.assign(data_->bones.size(), nullptr);
    slotTracks_.assign(data_->slots.size(), nullptr);
    boneWorld_.assign(data_->bones.size(), AffineTransform());
    slotAttachment_.assign(data_->slots.size(), -1);
    slotColor_.assign(data_->slots.size(), Color4B());
}

Armature::~Armature() {
    WorldClock::shared().remove(this);
}

// --- playback -------------------------------------------------------------------------------------

bool Armature::hasAnimation(const std::string& name) const {
    return data_ && data_->findAnimation(name) >= 0;
}

double Armature::getAnimationDuration(const std::string& name) const {
    const int i = data_ ? data_->findAnimation(name) : -1;
    return i < 0 ? 0 : data_->animations[static_cast<std::size_t>(i)].duration;
}

const std::string& Armature::getCurrentAnimationName() const {
    return animation_ < 0 ? empty_ : data_->animations[static_cast<std::size_t>(animation_)].name;
}

// Rewinds to the start of an animation without touching playing_. The index must be valid.
void Armature::select(int animation) {
    ++generation_;
    animation_ = animation;
    local_ = 0;
    loopsDone_ = 0;
    complete_ = false;
    // The Start notice waits for the next advance() that runs, so an animation chosen by
    // gotoAndStop() sends it only after play().
    startPending_ = true;
    nextEvent_ = 0;
    poseDirty_ = true;
    // An animation lists only the parts it moves, so tracks left from the previous one must be
    // cleared first.
    std::fill(boneTracks_.begin(), boneTracks_.end(), nullptr);
    std::fill(slotTracks_.begin(), slotTracks_.end(), nullptr);
    const auto& anim = data_->animations[static_cast<std::size_t>(animation)];
    for (const auto& track : anim.bones) boneTracks_[static_cast<std::size_t>(track.bone)] = &track;
    for (const auto& track : anim.slots) slotTracks_[static_cast<std::size_t>(track.slot)] = &track;
}

bool Armature::gotoAndPlay(const std::string& name) {
    const int i = data_ ? data_->findAnimation(name) : -1;
    // An unknown name leaves the current animation and its playback as they were.
    if (i < 0) return false;
    select(i);
    playing_ = true;
    return true;
}

bool Armature::gotoAndStop(const std::string& name) {
    const int i = data_ ? data_->findAnimation(name) : -1;
    if (i < 0) return false;
    select(i);
    playing_ = false;
    return true;
}

void Armature::stop() {
    // The play head stays where it is, so play() resumes from there. The new generation ends a
    // step that is running when a listener calls this.
    ++generation_;
    playing_ = false;
}

void Armature::play() {
    if (!data_ || data_->animations.empty()) return;
    // With nothing chosen the first animation starts, and a finished one starts over; a stopped
    // one goes on from its play head.
    if (animation_ < 0 || complete_) select(animation_ < 0 ? 0 : animation_);
    ++generation_;
    playing_ = true;
}

void Armature::setTimeScale(double scale) {
    // Zero is allowed: advance() then adds no time.
    if (!std::isfinite(scale) || scale < 0) throw SceneError("Armature: the time scale is a finite number from 0");
    timeScale_ = scale;
}

// Returns false when a listener changed playback, and the caller must then stop working with the
// old animation state.
bool Armature::notify(NoticeType type, const std::string& name, const Json& value) {
    if (listeners_.empty()) return true;
    const std::uint64_t before = generation_;
    // Listeners may free the armature; it lives until the notice is through.
    const auto self = weak_from_this().lock();
    Notice notice{type, getCurrentAnimationName(), name, value};
    // Walks a copy, since a listener may add or remove listeners. Such a change takes effect from
    // the next notice.
    const auto listeners = listeners_;
    for (const auto& entry : listeners) {
        guard("armature notice", [&] { entry.listener(*this, notice); });
        // The listeners still to come miss this notice, because it describes a state that no
        // longer holds.
        if (generation_ != before) return false;
    }
    return true;
}

void Armature::advance(double dt) {
    // Written as !(dt >= 0) so that NaN is refused along with negative steps.
    if (!playing_ || animation_ < 0 || !data_ || !(dt >= 0) || !std::isfinite(dt)) return;
    // A listener may dispose the armature; the animation walked here stays whole until the end.
    const SkeletonDataPtr keep = data_;
    const auto& anim = data_->animations[static_cast<std::size_t>(animation_)];
    const double d = anim.duration;
    double remaining = dt * timeScale_;
    if (startPending_) {
        startPending_ = false;
        if (!notify(NoticeType::Start)) return;
    }
    for (int loops = 0;; ++loops) {
        // Each round covers the time up to the end of one loop at most. With a duration of 1, the
        // head at 0.9 and 0.25 left, it runs to 1 and carries 0.15 into the next round.
        const double to = local_ + remaining;
        const bool reachesEnd = to >= d - kTimeSlack;
        const double until = reachesEnd ? d : to;
        for (; nextEvent_ < anim.events.size() && anim.events[nextEvent_].time <= until + kTimeSlack;) {
            // The index moves on before the notice, so an event is not sent twice if a listener
            // stops playback here.
            const auto& event = anim.events[nextEvent_++];
            // The head stands at the event's time while listeners run, so a pose they read matches
            // the event; max keeps it from moving back.
            local_ = std::max(local_, event.time);
            poseDirty_ = true;
            if (!notify(NoticeType::FrameEvent, event.name, event.value)) return;
        }
        poseDirty_ = true;
        if (!reachesEnd) {
            local_ = to;
            return;
        }
        // The slack can count a loop as ended slightly early, which would leave a tiny negative
        // rest.
        remaining = std::max(0.0, to - d);
        local_ = d;
        ++loopsDone_;
        // A loop count of 0 or less repeats without end. On the last loop the head stays at the
        // duration, which holds the final pose, and Complete is sent in place of LoopComplete.
        if (anim.loop > 0 && loopsDone_ >= anim.loop) {
            playing_ = false;
            complete_ = true;
            notify(NoticeType::Complete);
            return;
        }
        // Rewound before the notice, so listeners see the new loop at its start.
        local_ = 0;
        nextEvent_ = 0;
        if (!notify(NoticeType::LoopComplete)) return;
        // With a duration of 1, a step of 100.25 from 0 sends 64 loop notices, then puts the head
        // at 0.25. loopsDone_ grows by 64, not 100.
        if (loops + 1 >= kMaxLoopsPerStep) {
            // The skipped loops' events are dropped, those before the play head too.
            local_ = std::fmod(remaining, d);
            while (nextEvent_ < anim.events.size() && anim.events[nextEvent_].time <= local_) ++nextEvent_;
            return;
        }
    }
}

Armature::ListenerId Armature::addListener(Listener listener) {
    const ListenerId id = nextListener_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void Armature::removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const ListenerEntry& e) { return e.id == id; });
}

void Armature::dispose() {
    WorldClock::shared().remove(this);
    // Makes an advance() or notify() that is under way return instead of going on with the cleared
    // state.
    ++generation_;
    listeners_.clear();
    playing_ = false;
    animation_ = -1;
    frames_.clear();
    attachmentXf_.clear();
    boneTracks_.clear();
    slotTracks_.clear();
    boneWorld_.clear();
    slotAttachment_.clear();
    slotColor_.clear();
    data_.reset();
}

// --- look -----------------------------------------------------------------------------------------

void Armature::setColorMultiplier(double r, double g, double b) {
    // All three are checked before any is stored, so a throw changes nothing. Values above 1
    // brighten, up to the limit of a channel.
    for (const double v : {r, g, b}) {
        if (!std::isfinite(v) || v < 0) throw SceneError("Armature: colour multipliers are finite and not negative");
    }
    mulR_ = r, mulG_ = g, mulB_ = b;
}

void Armature::pose() {
    if (!poseDirty_ || !data_) return;
    poseDirty_ = false;
    const double t = local_;
    const auto& bones = data_->bones;
    // Bones must be ordered parents first, since each one reads its parent's finished world
    // transform.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const auto& bone = bones[i];
        const auto& s = bone.setup;
        AffineTransform m;
        if (const auto* track = boneTracks_[i]) {
            const Vec2 move = sampleVector(track->translate, t, 0);
            const Vec2 scale = sampleVector(track->scale, t, 1);
            // Keys are relative to the setup pose: moves and angles are added, scales multiplied,
            // so a setup scale of 2 with a key of 1.5 gives 3.
            m = AffineTransform::placed(s.x + move.x, s.y + move.y, s.rotation + sampleAngle(track->rotate, t),
                                        s.scaleX * scale.x, s.scaleY * scale.y);
        } else {
            m = local(s);
        }
        boneWorld_[i] = bone.parent < 0 ? m : m.then(boneWorld_[static_cast<std::size_t>(bone.parent)]);
    }
    for (std::size_t i = 0; i < data_->slots.size(); ++i) {
        const auto& slot = data_->slots[i];
        const auto* track = slotTracks_[i];
        int shown = slot.attachment;
        // Attachments switch without blending, and before the first key the slot keeps its setup
        // attachment. Colours differ: before their first key they already take that key's colour.
        if (track && !track->attachment.empty() && t >= track->attachment.front().time) {
            shown = track->attachment[keyAt(track->attachment, t)].attachment;
        }
        slotAttachment_[i] = shown;
        slotColor_[i] = track && !track->color.empty() ? sampleColor(track->color, t) : slot.color;
    }
}

// The result is in the armature's own space, without the node's transform; an unknown bone gives a
// default transform.
AffineTransform Armature::getBoneWorldTransform(const std::string& bone) {
    const int i = data_ ? data_->findBone(bone) : -1;
    if (i < 0) return {};
    pose();
    return boneWorld_[static_cast<std::size_t>(i)];
}

std::string Armature::getSlotAttachment(const std::string& slot) {
    const int i = data_ ? data_->findSlot(slot) : -1;
    if (i < 0) return "";
    pose();
    const int a = slotAttachment_[static_cast<std::size_t>(i)];
    return a < 0 ? "" : data_->slots[static_cast<std::size_t>(i)].attachments[static_cast<std::size_t>(a)].name;
}

Color4B Armature::getSlotColor(const std::string& slot) {
    const int i = data_ ? data_->findSlot(slot) : -1;
    if (i < 0) return {};
    pose();
    // The animated colour alone; the colour multipliers come in only in draw().
    return slotColor_[static_cast<std::size_t>(i)];
}

void Armature::draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
                    const Color3B& color) {
    if (!data_) return;
    pose();
    DrawQuad quad;
    // Slots are drawn in list order, so a later one covers an earlier one.
    for (std::size_t i = 0; i < data_->slots.size(); ++i) {
        const int a = slotAttachment_[i];
        if (a < 0) continue;
        const Color4B& tint = slotColor_[i];
        if (tint.a == 0) continue;
        const auto& slot = data_->slots[i];
        const SpriteFramePtr& frame = frames_[i][static_cast<std::size_t>(a)];
        // Applied from the inside out: attachment, bone, then node.
        quad.transform = attachmentXf_[i][static_cast<std::size_t>(a)]
                             .then(boneWorld_[static_cast<std::size_t>(slot.bone)])
                             .then(nodeToWorld);
        if (frame) {
            const Size& s = frame->getRect().size;
            const Vec2& o = frame->getOffset();
            quad.texture = frame->getTexture().get();
            // The quad is reused between slots, so both branches set the same fields and nothing
            // carries over from the slot before.
            quad.missingName.clear();
            quad.textureRect = frame->getRect();
            // Centred on the attachment's origin and shifted by the frame's offset: a 20 by 10
            // frame with offset (3, 0) spans x -7 to 13 and y -5 to 5.
            quad.rect = Rect(o.x - s.width / 2, o.y - s.height / 2, s.width, s.height);
        } else {
            quad.texture = nullptr;
            quad.missingName = slot.attachments[static_cast<std::size_t>(a)].frame;
            quad.textureRect = Rect();
            quad.rect = Rect(-kPlaceholderSide / 2, -kPlaceholderSide / 2, kPlaceholderSide, kPlaceholderSide);
        }
        // Node colour 200, slot tint 128 and multiplier 1.5 give 151. Opacity takes the slot's
        // alpha but no multiplier.
        quad.color = {scaled(color.r, tint.r / 255.0 * mulR_), scaled(color.g, tint.g / 255.0 * mulG_),
                      scaled(color.b, tint.b / 255.0 * mulB_)};
        quad.opacity = scaled(opacity, tint.a / 255.0);
        renderer.drawQuad(quad);
    }
}

}  // namespace platform
