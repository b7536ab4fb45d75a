/*
 * Plays one action as a queue of timed steps: attack pose, projectiles, first hit with its
 * repeats, a walk back for melee, a tail, then the end. Subclasses fill targets_ and supply the
 * hooks that apply damage, show effects and report the end. Steps and timers hold the player
 * weakly and check released(), so a release at any moment stops the rest. The turn is handed on
 * inside the queue, before the action ends, and playEnd and release share ended_ so that the end
 * comes once.
 */
#include "views/fight/SkillPlayback.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/NodeHelpers.h"
#include "lib/RunningSkills.h"
#include "views/fight/FightHelper.h"
#include "views/fight/Hero.h"
#include "views/fight/RowValue.h"
#include "views/fight/VfxHelper.h"
#include "views/fight/screen/FightView.h"

namespace qz::fight {

namespace {

constexpr double kProjectileRise = 120;
constexpr double kBackPause = 0.1;
constexpr double kTail = 1;
constexpr double kDeathDelay = 0.5;

// A step that goes on at once: its work, then the queue's next step.
template <class F>
Queue::Step now(std::weak_ptr<SkillPlayback> weak, F work) {
    return [weak, work](Queue& queue, const Args&) {
        auto self = weak.lock();
        // Returning without next leaves the queue standing, so no later step runs for a released
        // player.
        if (!self || self->released()) return;
        work(*self);
        queue.next();
    };
}

}  // namespace

SkillPlayback::SkillPlayback(qz::FightView& view, std::string actorId, long skillId, const SkillModels& skill)
    : skill_id(skillId), atk_id(std::move(actorId)), skill_(skill) {
    view_ = std::static_pointer_cast<qz::FightView>(view.handle().lock());
    // An empty node of the player's own carries the queue's waits and timers; it is taken off the
    // view when the player ends.
    node_ = platform::Node::create();
    view.addNode(node_);
    if (auto actor = view.getUnitNodeById(atk_id)) actor_ = actor;
}

// The set lives as long as the app, so a bad row that fails at every hit is printed once per
// message.
void SkillPlayback::reportOnce(const std::string& message) {
    static std::set<std::string> told;
    if (told.insert(message).second) printLog("ERR", "%s", message);
}

// Null both when the node is gone and when it is no Hero, so callers test just once.
std::shared_ptr<Hero> SkillPlayback::hero(const platform::NodeHandle& handle) {
    return std::dynamic_pointer_cast<Hero>(handle.lock());
}

std::shared_ptr<Hero> SkillPlayback::atk_unit() const {
    return hero(actor_);
}

std::shared_ptr<Hero> SkillPlayback::unitById(const std::string& id) const {
    auto v = view();
    return v ? std::dynamic_pointer_cast<Hero>(v->getUnitNodeById(id)) : nullptr;
}

bool SkillPlayback::actorIsPet() const {
    auto actor = atk_unit();
    return actor && actor->isFairy();
}

// Only a 1 is melee; a missing cell reads as 0 and counts as ranged. Melee hands the turn on after
// walking back, ranged before its first hit.
bool SkillPlayback::melee() const {
    return RowValue::number(skill_.row, "attack_type") == 1;
}

std::weak_ptr<SkillPlayback> SkillPlayback::weakSelf() {
    return std::static_pointer_cast<SkillPlayback>(shared_from_this());
}

// Skips at once when the player has ended. An actor that cannot act still hands on the turn and
// ends, or the fight would wait for it.
void SkillPlayback::start() {
    if (ended_ || released() || !node_) return;
    auto actor = atk_unit();
    if (actorGone() || !actor || !view()) {
        if (!actor && !actorGone()) printLog("FIGHT", "%s: no fighter %s on the view, skipped", name, atk_id);
        // At the next frame: the flow that started this player is still choosing the turn.
        waitWithNode(node_, 0, [weak = weakSelf()] {
            auto self = weak.lock();
            if (!self || self->released()) return;
            self->handOn();
            self->playEnd();
        });
        return;
    }
    auto v = view();
    const bool pet = actorIsPet();
    if (pet) v->playAnimalShade(atk_id);
    if (melee() && !targets_.empty()) {
        if (auto first = hero(targets_.front().node)) actor->moveToFace(*first);
    }
    actor->setEnergy(actorEnergy());
    try {
        FightHelper::playAtkAnim(*actor, skill_id);
    } catch (const std::exception& e) {
        // A failed pose is only reported: the queue must still run, as it hands on the turn.
        reportOnce(e.what());
    }
    const auto weak = weakSelf();
    auto queue = Queue::create();
    queue->waitWithNode(node_, RowValue::number(skill_.row, "attack_time"));
    queue->add([weak](Queue& q, const Args&) {
        if (auto self = weak.lock(); self && !self->released()) self->projectiles(q);
    });
    // For ranged skills the next attack may begin while these hits are still showing; melee waits
    // for comeBack, since the actor is away from its place.
    if (!melee()) queue->add(now(weak, [](SkillPlayback& self) { self.handOn(); }));
    queue->add([weak](Queue& q, const Args&) {
        if (auto self = weak.lock(); self && !self->released()) self->firstHit(q);
    });
    if (melee())
        queue->add([weak](Queue& q, const Args&) {
            if (auto self = weak.lock(); self && !self->released()) self->comeBack(q);
        });
    if (pet)
        queue->add(now(weak, [](SkillPlayback& self) {
            if (auto view = self.view()) view->revertAnimalShade();
            // A pet's step stands in for a turn's hand-over a pet skill held.
            self.trigger("next_attack");
        }));
    // The tail leaves the last numbers and marks on screen, and the delayed targetDown time to
    // run, before the player is released.
    queue->waitWithNode(node_, kTail);
    queue->add(now(weak, [](SkillPlayback& self) {
        self.beforeEnd();
        self.playEnd();
    }));
    queue->start();
}

// Pets never pass here: their queue step triggers the event directly, so the turn is not handed on
// twice.
void SkillPlayback::handOn() {
    if (actorIsPet() || !mayHandOn()) return;
    trigger("next_attack");
}

// Moves the queue on in one of two ways: at the last arrival when effect_action is 2, otherwise
// after the computed hit time, or at once for melee.
void SkillPlayback::projectiles(Queue& queue) {
    const long fly = static_cast<long>(RowValue::number(skill_.row, "fly_vfx"));
    if (fly == 0) {
        noProjectile();
        return queue.next();
    }
    Json row;
    try {
        row = VfxHelper::row(fly);
    } catch (const std::exception& e) {
        reportOnce(e.what());
        return queue.next();
    }
    auto actor = atk_unit();
    auto v = view();
    if (!actor || !v) return;
    const bool wait = RowValue::number(row, "effect_action") == 2;
    // Arrivals are counted on the queue's side: the last one moves it on when it waits for them.
    auto left = std::make_shared<int>(0);
    // The callbacks own the queue, so it outlives this step while projectiles are in the air.
    auto q = queue.shared_from_this();
    const auto weak = weakSelf();
    auto arrived = [left, q, wait, weak] {
        auto self = weak.lock();
        if (!self || self->released()) return;
        if (--*left == 0 && wait) q->next();
    };
    // A projectile that cannot fly (bad data) is reported and counts as arrived.
    auto launch = [&](auto fly) {
        // Counted before the flight and taken back if it throws: of three launches with one
        // failure, left is 2 and the second arrival brings it to 0.
        ++*left;
        try {
            fly();
        } catch (const std::exception& e) {
            reportOnce(e.what());
            --*left;
        }
    };
    // One projectile for the whole side flies to the team's centre, raised a little; otherwise
    // each target present gets its own.
    if (RowValue::number(row, "is_one") == 1) {
        if (!targets_.empty()) {
            platform::Vec2 to = v->getTeamCenterPosByUId(targets_.front().id);
            to.y += kProjectileRise;
            launch([&] { FightHelper::playFlyVFXTo(*actor, skill_id, to, arrived); });
        }
    } else {
        for (const Target& t : targets_) {
            if (auto target = hero(t.node))
                launch([&] { FightHelper::playFlyVFXToUnit(*actor, *target, skill_id, arrived); });
        }
    }
    if (wait) {
        // With no target, or no launch that worked, no arrival will come to move the queue on.
        if (*left == 0) queue.next();
        return;
    }
    if (melee()) return queue.next();
    // A flight of 0.4 and a first harm time of 0.1 wait 0.5; without a flight the hit follows at
    // once.
    const double hitAt = skill_.getStartHitTime();
    if (hitAt < 0) {
        reportOnce("hit_time < 0 skill_id:" + std::to_string(skill_id));
        return queue.next();
    }
    waitWithNode(node_, hitAt, [q] { q->next(); });
}

// Called at the first hit and again at every later one. is_strike_all plays a single effect at the
// team's centre; otherwise each target that was not missed gets one.
void SkillPlayback::showStrikes() {
    const long strike = static_cast<long>(RowValue::number(skill_.row, "strike_vfx"));
    if (strike == 0 || targets_.empty()) return;
    const std::string points = RowValue::text(skill_.row, "strike_points");
    try {
        if (RowValue::number(VfxHelper::row(strike), "is_strike_all") == 1) {
            auto first = hero(targets_.front().node);
            auto v = view();
            if (!first || !v) return;
            FightHelper::playVfxFromUnit(*first, v->getTeamCenterPosByUId(targets_.front().id), strike, points);
            return;
        }
        for (const Target& t : targets_) {
            if (t.miss) continue;
            if (auto target = hero(t.node)) FightHelper::playVfxToUnit(*target, strike, points);
        }
    } catch (const std::exception& e) {
        reportOnce(e.what());
    }
}

// Plays reactions, numbers and effects for the first hit, schedules the later hits, then waits for
// the last of them. Damage is applied in full here; later hits only show numbers.
void SkillPlayback::firstHit(Queue& queue) {
    Music::play(RowValue::text(skill_.row, "hit_sound"));
    if (RowValue::number(skill_.row, "is_shock") == 1) VfxHelper::shakeScreen();
    // A skill without hit times plays as one hit at once.
    const std::size_t n = std::max<std::size_t>(skill_.getHarmCount(), 1);
    // getHarmTime throws on an empty list, so a skill without hit times uses the flight time
    // instead.
    auto harmTime = [this](std::size_t i) {
        return skill_.harm_times.empty() ? skill_.fly_time : skill_.getHarmTime(i);
    };
    auto v = view();
    const auto weak = weakSelf();
    for (const Target& t : targets_) {
        auto node = hero(t.node);
        if (!node) continue;
        // Damage is negative for a loss, so healing and a zero hit play no reaction.
        if (t.miss) {
            FightHelper::playMissAnim(*node);
        } else if (t.damage < 0) {
            FightHelper::playHitAnim(*node, t.dies, {});
            if (t.dies && v)
                v->performWithDelay(
                    [weak, t] {
                        if (auto self = weak.lock(); self && !self->released()) self->targetDown(t);
                    },
                    kDeathDelay);
        }
    }
    showStrikes();
    std::vector<std::pair<platform::NodeHandle, double>> shown;
    for (const Target& t : targets_) {
        auto node = hero(t.node);
        if (!node) continue;
        // Each hit shows an equal share, rounded: -100 over 3 hits shows -33 three times, while
        // applyHit still takes the full 100.
        const double value = std::floor(t.damage / static_cast<double>(n) + 0.5);
        bool worded = false;
        // Several flags may be on together, and each shows its word with the value. The plain
        // number appears only when no word did.
        for (const auto& [on, word] : {std::pair{t.miss, "c"}, std::pair{t.crit, "d"}, std::pair{t.block, "a"},
                                       std::pair{godWord(t, *node), "b"}}) {
            // godWord is asked before applyHit, so it sees the node as it was before this damage.
            if (!on) continue;
            node->showState(word, value);
            worded = true;
        }
        applyHit(t, *node);
        if (!worded) node->showDamage(value);
        if (!t.miss) shown.emplace_back(t.node, value);
    }
    showEffects();
    double last = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double at = harmTime(i);
        last = at;
        // shown is copied into the callback with handles, not nodes, so a fighter removed in the
        // meantime is passed over.
        waitWithNode(node_, at, [weak, shown] {
            auto self = weak.lock();
            if (!self || self->released()) return;
            for (const auto& [handle, value] : shown) {
                if (auto node = hero(handle)) node->showDamage(value);
            }
            self->showStrikes();
        });
    }
    if (n == 1) last = harmTime(0);
    // Counted from the first hit; the later hits' times already hold fly_time.
    const double wait = std::max(skill_.fly_time, skill_.fly_time + last);
    waitWithNode(node_, wait, [q = queue.shared_from_this()] { q->next(); });
}

void SkillPlayback::comeBack(Queue& queue) {
    auto actor = atk_unit();
    if (!actor) return;
    std::string pose = RowValue::text(skill_.row, "action_name");
    if (pose.empty()) pose = "Attack";
    // What is left of the pose after the blow and its hits: 1.5 long, less 0.4 of attack time and
    // 0.8 of hits, leaves 0.3. If nothing is left the actor turns back at once.
    const double rest =
        actor->getActionTime(pose) - RowValue::number(skill_.row, "attack_time") - skill_.getOverHarmTime();
    const auto weak = weakSelf();
    auto back = [weak, q = queue.shared_from_this()] {
        auto self = weak.lock();
        if (!self || self->released()) return;
        if (auto actor = self->atk_unit()) actor->backToOrigin();
        // The short pause lets the actor get back before the next attack starts; only then is the
        // turn handed on and the queue moved.
        waitWithNode(self->node_, kBackPause, [weak, q] {
            auto self = weak.lock();
            if (!self || self->released()) return;
            self->handOn();
            q->next();
        });
    };
    if (rest > 0)
        waitWithNode(node_, rest, back);
    else
        back();
}

// The order matters: ended_ blocks a second end, leaving the list lets finish see only the other
// players, and release comes last so that finish can still trigger events.
void SkillPlayback::playEnd() {
    if (ended_) return;
    ended_ = true;
    // Leaving the list may drop the last hold on this player.
    const auto keep = shared_from_this();
    if (node_) node_->removeFromParent();
    node_.reset();
    RunningSkills::of(listName()).erase(name);
    finish();
    // A listener called from finish may have released the player already.
    if (!released()) release();
}

// Stops the player at any point without calling finish, so a cut-off action sends none of the
// events finish would.
void SkillPlayback::release() {
    if (released()) return;
    ended_ = true;
    if (node_) node_->removeFromParent();
    node_.reset();
    auto& list = RunningSkills::of(listName());
    // The entry is erased only if it holds this very player; another under the same name stays.
    if (auto it = list.find(name); it != list.end() && it->second.get() == this) {
        // Erasing may drop the last hold on this player: keep it to the end of the call.
        const auto keep = it->second;
        list.erase(it);
        Controller::release();
        return;
    }
    Controller::release();
}

}  // namespace qz::fight
