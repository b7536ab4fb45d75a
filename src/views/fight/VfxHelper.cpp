/*
 * Builds effect nodes from rows of the "vfx" table and sets them in motion. getVFXNode turns a row
 * into a particle container, a skeleton or a frame sprite; the caller places it, and runVFXAction
 * reads the same row again, takes the node's current position as the start and returns the seconds
 * the action lasts. A missing row, an unknown type or a malformed particle entry throws an Error.
 * Some nodes remove themselves when they finish, others stay until their owner removes them.
 */
#include "views/fight/VfxHelper.h"

#include <cmath>
#include <numbers>
#include <set>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/Display.h"
#include "lib/Error.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Sprite.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/helper.h"
#include "views/fight/RowValue.h"

namespace qz::fight {

using platform::Vec2;

namespace {

// Seconds for a half turn, so a spinning node goes round once in 0.8 seconds.
constexpr double kSpinStep = 0.4;
constexpr double kBeamLength = 580;
constexpr double kVolleyRadius = 1000;
constexpr int kFrontZ = 90;

// Removes the node when the action reaches it, if it is still there.
platform::FiniteTimeActionPtr removeLater(const platform::NodePtr& node) {
    // The callback belongs to an action run on this very node, so it holds a handle rather than
    // keeping its own node alive.
    platform::NodeHandle handle = node;
    return platform::CallFunc::create([handle] {
        if (auto self = handle.lock()) self->removeFromParent();
    });
}

// A node mirrored by a negative x scale spins the other way. The action has no end of its own.
platform::ActionPtr spin(const platform::Node& node) {
    return platform::RepeatForever::create(platform::RotateBy::create(kSpinStep, node.getScaleX() < 0 ? -180 : 180));
}

// Turns the node along the flight line but within 90 degrees either way, so it is never upside
// down. A leftward vector is negated first: from (0,0) to (100,100) gives -45, and to (-100,100)
// gives 45. The node is not flipped here.
void aim(platform::Node& node, const Vec2& from, const Vec2& to) {
    const Vec2 v = to.x - from.x > 0 ? Vec2(to.x - from.x, to.y - from.y) : Vec2(from.x - to.x, from.y - to.y);
    node.setRotation(-std::atan2(v.y, v.x) * 180 / std::numbers::pi);
}

platform::NodePtr particles(const Json& row) {
    auto container = platform::Node::create();
    std::vector<platform::FiniteTimeActionPtr> steps;
    platform::NodeHandle handle = container;
    for (const std::string& entry : common::splitList(RowValue::text(row, "particle"), ",")) {
        const auto colon = entry.find(':');
        if (colon == std::string::npos)
            throw Error("vfx " + RowValue::text(row, "id") + ": particle entry \"" + entry + "\" is not delay:file");
        const auto delay = common::string2NumberList(entry.substr(0, colon), ",");
        // The part before the colon must be exactly one number, zero or more.
        if (delay.size() != 1 || delay[0] < 0)
            throw Error("vfx " + RowValue::text(row, "id") + ": particle delay \"" + entry.substr(0, colon) +
                        "\" is no time");
        const std::string file = entry.substr(colon + 1);
        // Delays add up because the steps form one sequence: "0.2:a,0.3:b" starts a at 0.2 seconds
        // and b at 0.5.
        steps.push_back(platform::DelayTime::create(delay[0]));
        steps.push_back(platform::CallFunc::create([handle, file] {
            auto self = handle.lock();
            if (!self) return;
            // Looked up when the step runs, so a maker set after the node was built is still used.
            // Without one, each file is warned about once.
            auto& make = VfxHelper::particleMaker();
            if (!make) {
                static std::set<std::string> told;
                if (told.insert(file).second) printLog("WARN", "no particle system for %s", file);
                return;
            }
            if (auto system = make(file)) self->addChild(system);
        }));
    }
    if (!steps.empty()) container->runAction(platform::Sequence::create(std::move(steps)));
    return container;
}

platform::NodePtr skeleton(const Json& row) {
    auto node = DragonBonesNode::create("vfx", RowValue::text(row, "effect"), 1);
    node->gotoAndPlay("Effect");
    // With an effect_action the node stays after its animation, since the movement may outlast it.
    if (!RowValue::has(row, "effect_action"))
        node->runAction(platform::Sequence::create(
            {platform::DelayTime::create(node->getAnimationDuration("Effect")), removeLater(node)}));
    return node;
}

platform::NodePtr frames(const Json& row) {
    // A rate of zero or less falls back to 8, which keeps the division below valid; a rate of 10
    // shows each frame for 0.1 seconds.
    const double rate = RowValue::number(row, "frame_rate", 8) > 0 ? RowValue::number(row, "frame_rate", 8) : 8;
    auto animation = helper::getAnimation("vfx/", static_cast<int>(RowValue::number(row, "effect_frame")),
                                          RowValue::text(row, "effect"), 1 / rate);
    // An animation without frames gives an empty sprite instead of reading a first frame that is
    // not there.
    auto sprite = animation->getFrames().empty() ? platform::Sprite::create()
                                                 : platform::Sprite::createWithSpriteFrame(animation->getFrames()[0]);
    if (RowValue::has(row, "rgb")) sprite->setColor(helper::toColor(row["rgb"], "vfx " + RowValue::text(row, "id")));
    // An own copy that keeps the last frame: restoring the frame of a sprite that is being freed
    // with the animation still running (never attached, or dropped without clean-up) would write
    // into a destroyed sprite.
    auto own = platform::Animation::create(animation->getFrames(), animation->getDelayPerUnit());
    own->setRestoreOriginalFrame(false);
    auto animate = std::static_pointer_cast<platform::FiniteTimeAction>(platform::Animate::create(own));
    // Without vfx_num the frames loop until the owner removes the sprite.
    if (!RowValue::has(row, "vfx_num")) {
        sprite->runAction(platform::RepeatForever::create(animate));
    } else {
        // Plays at least once and drops fractions: 0 gives 1, 2.7 gives 2.
        const auto times = static_cast<unsigned>(std::max(1.0, RowValue::number(row, "vfx_num")));
        sprite->runAction(platform::Sequence::create({platform::Repeat::create(animate, times), removeLater(sprite)}));
    }
    return sprite;
}

}  // namespace

// One maker for the whole process, empty until assigned through this reference.
VfxHelper::ParticleMaker& VfxHelper::particleMaker() {
    static ParticleMaker maker;
    return maker;
}

Json VfxHelper::row(long vfxId) {
    auto found = TableMetaHelper::getRow("vfx", vfxId);
    if (!found) throw Error("not vfx_id:" + std::to_string(vfxId));
    return std::move(*found);
}

long VfxHelper::configVfx(const std::string& key) {
    const Json& value = GameConfig::shared().value(key);
    // A null setting yields 0 without asking for it as a number.
    if (value.is_null()) return 0;
    return static_cast<long>(GameConfig::shared().number(key));
}

platform::NodePtr VfxHelper::getVFXNode(long vfxId) {
    const Json info = row(vfxId);
    platform::NodePtr node;
    switch (static_cast<int>(RowValue::number(info, "type"))) {
        case 1:
            node = particles(info);
            break;
        case 2:
            node = skeleton(info);
            break;
        case 3:
            node = frames(info);
            break;
        default:
            throw Error("vfx " + std::to_string(vfxId) + ": type " + RowValue::text(info, "type") +
                        " is not 1, 2 or 3");
    }
    if (RowValue::has(info, "vfx_place"))
        node->setAnchorPoint(display::anchorPoint(display::anchorType(RowValue::text(info, "vfx_place"))));
    node->setPosition(0, 0);
    // Applied before any motion is set up, because spin and the stretched effect in runVFXAction
    // read the scale.
    node->setScale(RowValue::number(info, "scale", 1));
    return node;
}

// The node must already be in position, and for action 8 also have a parent. Wait for the returned
// time, not for duration: action 2 works out its own. An unknown action, or an is_rotate other
// than 0 or 1 in actions 1 and 2, ends in the plain move at the bottom.
double VfxHelper::runVFXAction(const platform::NodePtr& node, const Vec2& to, long vfxId, double duration) {
    const Json info = row(vfxId);
    const Vec2 from = node->getPosition();
    const double dx = to.x - from.x;
    const double t = duration;
    const int action = static_cast<int>(RowValue::number(info, "effect_action"));
    const double isRotate = RowValue::number(info, "is_rotate");
    const double width = display::width();
    using namespace platform;
    switch (action) {
        case 1:
            if (isRotate == 0) {
                node->runAction(EaseInOut::create(JumpTo::create(t, to, 400, 1), 0.5));
                return t;
            }
            if (isRotate == 1) {
                node->runAction(spin(*node));
                // The arc is pulled towards a point halfway across and 400 above the start: from
                // (100,100) to (500,100) that is (300,500).
                node->runAction(
                    EaseInOut::create(BezierTo::create(t, {from, Vec2(from.x + dx / 2, from.y + 400), to}), 0.5));
                return t;
            }
            break;
        case 2:
            if (isRotate == 0 || isRotate == 1) {
                // Keeps the horizontal speed constant: 0.8 of the screen width takes the full
                // duration. With width 1000, a distance of 400 and t of 0.5, the flight lasts 0.25
                // seconds.
                const double time = width > 0 ? std::abs(dx) * t / (0.8 * width) : 0;
                if (isRotate == 1) {
                    node->runAction(spin(*node));
                } else {
                    aim(*node, from, to);
                }
                node->runAction(Sequence::create({MoveTo::create(time, to), Hide::create()}));
                return time;
            }
            break;
        case 3:
            // Only the direction comes from the target; the node keeps its height and flies to a
            // fixed x.
            node->runAction(MoveTo::create(t, Vec2(dx > 0 ? 1400 : -500, from.y)));
            return t;
        case 4: {
            // Anchored at the middle of its left edge, so scaling and turning happen around the
            // starting point.
            node->setAnchorPoint(Vec2(0, 0.5));
            aim(*node, from, to);
            const double sx = node->getScaleX();
            if (sx != 0) node->setScaleX(std::abs(dx) / (sx * kBeamLength));
            // Each pulse swells and shrinks back in a tenth of t, so ten of them fill t exactly
            // and leave the scale as it was.
            auto pulse = Sequence::create({ScaleBy::create(t / 20, 1.2, 1), ScaleBy::create(t / 20, 1 / 1.2, 1)});
            node->runAction(Repeat::create(pulse, 10));
            return t;
        }
        case 6:
        case 7:
        case 9:
            // Nothing moves here: the node is placed at the target, or at the screen centre for
            // action 9, and t only tells the caller how long to wait.
            node->setPosition(action == 9 ? Vec2(display::cx(), display::cy()) : to);
            node->setLocalZOrder(kFrontZ);
            node->setVisible(true);
            return t;
        case 8: {
            // The node serves as a hidden pattern for seven copies. They become its siblings, so
            // removing the node does not stop them.
            node->setVisible(false);
            Node* parent = node->getParent();
            if (!parent) return t;
            for (int i = 0; i < 7; ++i) {
                // A fan in steps of 8 degrees: -25 to 23 towards the right, mirrored as 205 to 157
                // towards the left.
                const double degrees = dx > 0 ? -25 + 8 * i : 205 - 8 * i;
                // Cosmetic only: the fight's own random stream is never drawn here.
                const double shift = dx > 0 ? random_in(-200, 500) : -random_in(-200, 500);
                auto copy = getVFXNode(vfxId);
                display::copyNodeInfo(*copy, *node);
                parent->addChild(copy, node->getLocalZOrder());
                const double a = degrees * std::numbers::pi / 180;
                // The shift moves only the end point. From (0,0) at -25 degrees with a shift of
                // 100, the copy flies to about (1006,-423).
                const Vec2 end(from.x + shift + kVolleyRadius * std::cos(a), from.y + kVolleyRadius * std::sin(a));
                copy->runAction(Sequence::create({MoveTo::create(t, end), removeLater(copy)}));
            }
            return t;
        }
        default:
            break;
    }
    node->runAction(MoveTo::create(t, to));
    return t;
}

void VfxHelper::shakeScreen() {
    platform::Scene* scene = display::getRunningScene();
    if (!scene) return;
    using namespace platform;
    // The offsets run 30, 0, -30, 0, so each round ends where it began and the scene is not left
    // displaced. Two rounds take 0.24 seconds.
    auto once = Sequence::create({MoveBy::create(0.03, Vec2(0, 30)), MoveBy::create(0.03, Vec2(0, -30)),
                                  MoveBy::create(0.03, Vec2(0, -30)), MoveBy::create(0.03, Vec2(0, 30))});
    scene->runAction(Repeat::create(once, 2));
}

}  // namespace qz::fight
