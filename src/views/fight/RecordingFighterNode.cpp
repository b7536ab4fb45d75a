/*
 * Keeps a fighter's hp and hidden flag and passes each display call to the view's log, led by the
 * unit id.
 */
#include "views/fight/RecordingFighterNode.h"

#include "views/fight/RecordingFightView.h"

namespace qz::fight {

RecordingFighterNode::RecordingFighterNode(RecordingFightView& view, std::string id, double hp)
    : view_(view), id_(std::move(id)), hp_(hp) {}

void RecordingFighterNode::showEffectInfo(const EffectInstance& shown) {
    view_.note([&] { return id_ + " showEffectInfo " + shown.id; });
}

void RecordingFighterNode::addHp(double value) {
    // Adds the value as given, without a bound at zero or a maximum.
    hp_ += value;
    view_.note([&] { return id_ + " addHp " + Json(value).dump(); });
}

void RecordingFighterNode::play(const std::string& animation, std::function<void()> done) {
    view_.note([&] { return id_ + " play " + animation; });
    // The callback runs inside play, with no virtual time passing, so a caller must be ready for
    // it before play returns.
    if (done) done();
}

void RecordingFighterNode::hide() {
    hidden_ = true;
    view_.note([&] { return id_ + " hide"; });
}

void RecordingFighterNode::showState(const std::string& attribute, double value) {
    view_.note([&] { return id_ + " showState " + attribute + " " + Json(value).dump(); });
}

void RecordingFighterNode::playVfxBelow(const std::string& vfx, double below) {
    view_.note([&] { return id_ + " vfx " + vfx + " " + Json(below).dump(); });
}

}  // namespace qz::fight
