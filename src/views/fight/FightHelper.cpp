/*
 * Plays the visible steps of a skill on fighter nodes, driven by columns of the skill's table row.
 * An attack runs as a small queue: the pose step moves on when its animation ends, and a rage
 * skill has a second step that shrinks the fighter back. Effects are placed from a skeleton point
 * through playVfxFromUnit, which the cast, melee and projectile code share. Delayed callbacks hold
 * a node handle and lock it again when they run, because the fighter may have left the scene by
 * then.
 */
#include "views/fight/FightHelper.h"

#include <memory>

#include "data/TableMetaHelper.h"
#include "lib/Error.h"
#include "lib/Music.h"
#include "lib/Queue.h"
#include "platform/actions/Actions.h"
#include "views/fight/Hero.h"
#include "views/fight/RowValue.h"
#include "views/fight/VfxHelper.h"

namespace qz::fight {

using platform::Vec2;

namespace {

Json skillRow(long skillId) {
    // An unknown id throws, so a caller that reads the row first fails before it has played a
    // sound or added a node.
    auto row = TableMetaHelper::getRow("skill", skillId);
    if (!row) throw Error("not skill_id:" + std::to_string(skillId));
    return std::move(*row);
}

// A vfx id column: 0 when empty.
long vfxOf(const Json& row, const char* key) {
    return static_cast<long>(RowValue::number(row, key));
}

// The hero behind a handle, or null once it is gone.
std::shared_ptr<Hero> alive(const platform::NodeHandle& handle) {
    return std::static_pointer_cast<Hero>(handle.lock());
}

}  // namespace

void FightHelper::playMissAnim(Hero& unit) {
    using namespace platform;
    // Enemies step to +80 and the others to -80. The second move is the exact opposite of the
    // first, so after 2 x 0.2 = 0.4 seconds the fighter is back where it began.
    const double dx = unit.enemy() ? kDodge : -kDodge;
    unit.runAction(
        Sequence::create({MoveBy::create(kDodgeTime, Vec2(dx, 0)), MoveBy::create(kDodgeTime, Vec2(-dx, 0))}));
    const long id = VfxHelper::configVfx("SHANBI_VFX");
    // With no dodge effect configured the sidestep above still plays; only the added node is left
    // out.
    if (id == 0) return;
    auto node = VfxHelper::getVFXNode(id);
    node->setPosition(Hero::kSize / 2, 0);
    // The current scale is negated rather than set to -1, which keeps the size the effect came
    // with.
    if (unit.mirrored()) node->setScaleX(-node->getScaleX());
    unit.addChild(node, 1);
}

void FightHelper::playAtkAnim(Hero& unit, long skillId) {
    const Json skill = skillRow(skillId);
    if (const long conjure = vfxOf(skill, "conjure_vfx"))
        playVfxToUnit(unit, conjure, RowValue::text(skill, "conjure_points"));
    const bool rage = RowValue::number(skill, "is_nb") == 1;
    if (rage) unit.toBig();
    Music::play(RowValue::text(skill, "atk_sound"));
    // The queue's steps capture this handle instead of the unit, so a running attack does not keep
    // a removed fighter alive.
    platform::NodeHandle handle = unit.handle();
    auto queue = Queue::create();
    queue->add([handle, skill, rage](Queue& q, const Args&) {
        auto self = alive(handle);
        if (!self) return;
        if (rage) self->showSkillDialog(RowValue::text(skill, "name"));
        // The pose callback below owns the queue through this pointer. Without it the local queue
        // could be destroyed when playAtkAnim returns, before the animation ends.
        auto next = q.shared_from_this();
        std::string pose = RowValue::text(skill, "action_name");
        if (pose.empty()) pose = "Attack";
        // The step is finished by the end of the pose, not by this function returning. The queue
        // advances even if the fighter has gone meanwhile, since only the return to "Stand"
        // depends on the handle.
        self->play(pose, [handle, next] {
            if (auto unit = alive(handle)) unit->play("Stand");
            next->next();
        });
        // The melee effect is timed by its own delay beside the pose. It does not hold back the
        // queue, whatever melee_time is.
        if (const long melee = vfxOf(skill, "melee_vfx")) {
            const std::string column = RowValue::text(skill, "melee_points");
            self->runAction(
                platform::Sequence::create({platform::DelayTime::create(RowValue::number(skill, "melee_time")),
                                            platform::CallFunc::create([handle, melee, column] {
                                                if (auto unit = alive(handle)) playVfxToUnit(*unit, melee, column);
                                            })}));
        }
    });
    // Added only for a rage skill, to undo the toBig call made before the queue started.
    if (rage)
        queue->add([handle](Queue& q, const Args& values) {
            if (auto self = alive(handle)) self->toNormal();
            q.next(values);
        });
    queue->start();
}

platform::NodePtr FightHelper::playVfxFromUnit(Hero& unit, const Vec2& from, long vfxId, const std::string& column) {
    const Vec2 o = unit.point(column);
    auto node = VfxHelper::getVFXNode(vfxId);
    // A mirrored fighter has its skeleton point on the other side, so the x offset is subtracted
    // and the effect flipped. From (300, 200) with a point at (40, 60), the node lands at (260,
    // 260) when mirrored and at (340, 260) otherwise.
    if (unit.mirrored()) {
        node->setScaleX(-node->getScaleX());
        node->setPosition(from.x - o.x, from.y + o.y);
    } else {
        node->setPosition(from.x + o.x, from.y + o.y);
    }
    // The effect becomes a sibling of the fighter, so it does not follow the fighter's later
    // moves. Without a parent the node is returned unattached.
    if (platform::Node* parent = unit.getParent()) parent->addChild(node, unit.getLocalZOrder() + 20);
    return node;
}

platform::NodePtr FightHelper::playVfxToUnit(Hero& unit, long vfxId, const std::string& column) {
    return playVfxFromUnit(unit, unit.getPosition(), vfxId, column);
}

void FightHelper::playFlyVFXTo(Hero& unit, long skillId, const Vec2& to, Done done) {
    const Json skill = skillRow(skillId);
    Music::play(RowValue::text(skill, "fly_sound"));
    const long fly = vfxOf(skill, "fly_vfx");
    auto node = playVfxToUnit(unit, fly, RowValue::text(skill, "fly_points"));
    // Raises the projectile from the +20 given by playVfxFromUnit to +30, above other effects of
    // the same fighter.
    node->setLocalZOrder(unit.getLocalZOrder() + 30);
    const double t = VfxHelper::runVFXAction(node, to, fly, RowValue::number(skill, "fly_time"));
    platform::NodeHandle shot = node;
    // The caster's action waits for the flight time t, removes the projectile and then reports
    // arrival. The handle lets done run even if the projectile has already been removed.
    unit.runAction(platform::Sequence::create(
        {platform::DelayTime::create(t), platform::CallFunc::create([shot, done = std::move(done)] {
             if (auto self = shot.lock()) self->removeFromParent();
             if (done) done();
         })}));
}

void FightHelper::playFlyVFXToUnit(Hero& caster, const Hero& target, long skillId, Done done) {
    const Json skill = skillRow(skillId);
    const Json fly = VfxHelper::row(vfxOf(skill, "fly_vfx"));
    Vec2 to = target.getPosition();
    // With effect_action 6 the flight ends at the target's own position. Otherwise the
    // strike_points offset is added: a target at (500, 200) with a point at (0, 80) is hit at
    // (500, 280).
    if (RowValue::number(fly, "effect_action") != 6) {
        const Vec2 o = target.point(RowValue::text(skill, "strike_points"));
        to = Vec2(to.x + o.x, to.y + o.y);
    }
    playFlyVFXTo(caster, skillId, to, std::move(done));
}

void FightHelper::playHitAnim(Hero& unit, bool dead, Done done) {
    Music::play(unit.pointsText(dead ? "death" : "hitted"));
    // A surviving fighter in the middle of its own attack keeps that pose, and just the hit sound
    // is heard. Cutting the pose short could lose the callback that advances its attack queue. A
    // death is never skipped here.
    if (!dead && (unit.play_name == "Attack" || unit.play_name == "Skill")) return;
    platform::NodeHandle handle = unit.handle();
    unit.play(dead ? "Dead" : "Damege", [handle, dead, done = std::move(done)] {
        // Locked before done is called, so the fighter stays valid for the hide call even if done
        // removes it from the scene.
        auto self = alive(handle);
        if (!dead) {
            if (self) self->play("Stand");
            return;
        }
        if (done) done();
        if (self) self->hide();
    });
}

}  // namespace qz::fight
