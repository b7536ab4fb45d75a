/*
 * Plays a document's named sequences by turning keyframes into node actions. A track becomes one
 * chain of steps on its target, and a callback key a separate chain on the root, all under one tag
 * by which stopRunning finds them again. Sequences and the root have to be set before playing,
 * since the chains are built at that moment; callback actions may be registered later, as they are
 * looked up when the key fires.
 */
#include "platform/ui/TimelineManager.h"

#include <algorithm>

#include "platform/actions/Actions.h"

namespace platform {

namespace {

// A single number serves for both axes: 1.5 gives (1.5, 1.5), so a uniform scale needs no pair.
Vec2 vec2Of(const Json& v) {
    if (v.is_number()) return {v.get<double>(), v.get<double>()};
    return {v.at(0).get<double>(), v.at(1).get<double>()};
}

Color3B colorOf(const Json& v) {
    return {v.at(0).get<std::uint8_t>(), v.at(1).get<std::uint8_t>(), v.at(2).get<std::uint8_t>()};
}

void applyValue(Node& node, const std::string& property, const Json& v) {
    if (property == "position") {
        node.setPosition(vec2Of(v));
    } else if (property == "scale") {
        const Vec2 s = vec2Of(v);
        node.setScale(s.x, s.y);
    } else if (property == "rotation") {
        node.setRotation(v.get<double>());
    } else if (property == "opacity") {
        node.setOpacity(v.get<std::uint8_t>());
    } else if (property == "color") {
        node.setColor(colorOf(v));
    } else if (property == "visible") {
        node.setVisible(v.get<bool>());
    }
}

std::shared_ptr<ActionInterval> tweenTo(const std::string& property, double duration, const Json& v) {
    if (property == "position") return MoveTo::create(duration, vec2Of(v));
    if (property == "scale") {
        const Vec2 s = vec2Of(v);
        return ScaleTo::create(duration, s.x, s.y);
    }
    if (property == "rotation") return RotateTo::create(duration, v.get<double>());
    if (property == "opacity") return FadeTo::create(duration, v.get<std::uint8_t>());
    if (property == "color") return TintTo::create(duration, colorOf(v));
    return nullptr;  // visible has no in-between
}

// Only the power easings take the rate. Linear and unknown names fall through to the plain action.
std::shared_ptr<ActionInterval> eased(const std::shared_ptr<ActionInterval>& action, const std::string& easing,
                                      double rate) {
    if (easing == "in") return EaseIn::create(action, rate);
    if (easing == "out") return EaseOut::create(action, rate);
    if (easing == "inout") return EaseInOut::create(action, rate);
    if (easing == "backin") return EaseBackIn::create(action);
    if (easing == "backout") return EaseBackOut::create(action);
    if (easing == "sineout") return EaseSineOut::create(action);
    return action;
}

}  // namespace

TimelineManager::TimelineManager(std::string controllerName, std::string documentFile)
    : controllerName_(std::move(controllerName)), documentFile_(std::move(documentFile)) {}

void TimelineManager::addOutlet(const std::string& name, const NodePtr& node) {
    outletNames_.push_back(name);
    outletNodes_.push_back(node);
}

std::vector<NodePtr> TimelineManager::getDocumentOutletNodes() const {
    std::vector<NodePtr> nodes;
    nodes.reserve(outletNodes_.size());
    for (const NodeHandle& h : outletNodes_) nodes.push_back(h.lock());
    return nodes;
}

void TimelineManager::addSequence(Sequence sequence) {
    sequences_.push_back(std::move(sequence));
}

bool TimelineManager::hasSequence(const std::string& name) const {
    return std::any_of(sequences_.begin(), sequences_.end(), [&](const Sequence& s) { return s.name == name; });
}

// An empty action still counts for hasCallFunc but is skipped when its key fires.
void TimelineManager::setCallFunc(const std::string& name, std::function<void()> action) {
    callFuncs_[name] = std::move(action);
}

void TimelineManager::stopRunning() {
    // Several tracks may animate one node, each with its own action under the shared tag, so
    // stopping repeats until none is left. A node listed twice is simply found clear the second
    // time.
    for (const NodeHandle& h : animated_) {
        if (NodePtr node = h.lock()) {
            while (node->getActionByTag(kActionTag)) node->stopActionByTag(kActionTag);
        }
    }
    animated_.clear();
    running_.clear();
}

bool TimelineManager::runAnimationsForSequenceNamed(const std::string& name) {
    auto it = std::find_if(sequences_.begin(), sequences_.end(), [&](const Sequence& s) { return s.name == name; });
    // The name is checked before anything is stopped: an unknown one leaves the running sequence
    // as it was.
    if (it == sequences_.end()) return false;
    stopRunning();
    running_ = name;
    auto start = [this](const NodePtr& node, std::vector<FiniteTimeActionPtr> steps) {
        if (steps.empty()) return;
        // The qualified name is needed because Sequence alone means the nested struct here.
        ActionPtr action = steps.size() == 1 ? steps.front() : platform::Sequence::create(std::move(steps));
        action->setTag(kActionTag);
        node->runAction(action);
        animated_.push_back(node);
    };
    for (const Track& track : it->tracks) {
        NodePtr node = track.target.lock();
        if (!node || track.keyframes.empty()) continue;
        const NodeHandle target = node;
        const std::string property = track.property;
        std::vector<FiniteTimeActionPtr> steps;
        const Keyframe& first = track.keyframes.front();
        // The first value is set, not tweened to, when its time comes; until then the track leaves
        // the node alone.
        if (first.time > 0) steps.push_back(DelayTime::create(first.time));
        const Json firstValue = first.value;
        steps.push_back(CallFunc::create([target, property, firstValue] {
            if (NodePtr n = target.lock()) applyValue(*n, property, firstValue);
        }));
        for (std::size_t i = 1; i < track.keyframes.size(); ++i) {
            const Keyframe& from = track.keyframes[i - 1];
            const Keyframe& to = track.keyframes[i];
            // Keyframe times are absolute, durations relative: keys at 0.5 and 2 give 1.5. A time
            // earlier than the one before gives 0 instead of a negative duration.
            const double duration = std::max(0.0, to.time - from.time);
            // The easing of the earlier keyframe shapes the way to the next one; the last
            // keyframe's easing is not used.
            auto tween = from.easing == "instant" ? nullptr : tweenTo(property, duration, to.value);
            if (tween) {
                steps.push_back(eased(tween, from.easing, from.rate));
            } else {
                // Without a tween the old value holds for the whole interval, then the new one is
                // set in one step.
                if (duration > 0) steps.push_back(DelayTime::create(duration));
                const Json value = to.value;
                steps.push_back(CallFunc::create([target, property, value] {
                    if (NodePtr n = target.lock()) applyValue(*n, property, value);
                }));
            }
        }
        start(node, std::move(steps));
    }
    if (NodePtr root = root_.lock()) {
        // Each key gets its own delay counted from the start of the sequence, so the keys need not
        // be sorted by time.
        for (const CallbackKey& key : it->callbacks) {
            std::vector<FiniteTimeActionPtr> steps;
            if (key.time > 0) steps.push_back(DelayTime::create(key.time));
            const std::weak_ptr<int> life = life_;
            const std::string callbackName = key.name;
            steps.push_back(CallFunc::create([this, life, callbackName] {
                // Checked before any member is touched, since the captured this may be gone by
                // now.
                if (life.expired()) return;
                auto found = callFuncs_.find(callbackName);
                if (found == callFuncs_.end() || !found->second) return;
                const auto action = found->second;  // it may replace itself
                action();
            }));
            start(root, std::move(steps));
        }
    }
    return true;
}

}  // namespace platform
