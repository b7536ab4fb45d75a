/*
 * Prepares what the fight backgrounds draw with: it completes the options, loads the scene's
 * sprite sheets, and offers the ring and rotation helpers. The sheets are loaded in the
 * constructor, so a derived constructor can build rings from their frames straight away.
 */
#include "views/fight/FightMapLayer.h"

#include <fmt/format.h>

#include "lib/Display.h"
#include "platform/FileUtils.h"
#include "platform/actions/RotateBy.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"

namespace qz::fight {

FightMapLayer::FightMapLayer(const Json& options) : BaseView(withDefaults(options)) {
    addSceneSheets(sceneId());
}

Json FightMapLayer::withDefaults(const Json& options) {
    Json merged = {{"scene_id", 1}, {"rotation_angle", 30}, {"rotation_time", 10}};
    if (options.is_object()) {
        // A given value replaces the default even when it is null or of the wrong type. That is
        // why the readers below check for a number and fall back again.
        for (const auto& [key, value] : options.items()) merged[key] = value;
    }
    return merged;
}

int FightMapLayer::sceneId() const {
    const Json& id = fields()["scene_id"];
    return id.is_number() ? id.get<int>() : 1;
}

std::string FightMapLayer::frameName(int layer) const {
    return fmt::format("fight_{:02d}_{}.png", sceneId(), layer);
}

double FightMapLayer::turnAngle(double seconds) const {
    const Json& angle = fields()["rotation_angle"];
    const Json& time = fields()["rotation_time"];
    const double a = angle.is_number() ? angle.get<double>() : 30;
    const double t = time.is_number() ? time.get<double>() : 10;
    // A zero time would turn without end; it turns nothing instead.
    return t == 0 ? 0 : a / t * seconds;
}

void FightMapLayer::addSceneSheets(int sceneId) {
    auto& files = platform::FileUtils::shared();
    for (int n = 1; n <= kMaxSheets; ++n) {
        const std::string stem = fmt::format("res/fight/{:02d}-{}", sceneId, n);
        // The numbering must have no gaps: if sheet 3 is absent, sheet 4 is not looked for.
        if (!files.isFileExist(stem + ".png")) break;
        platform::SpriteFrameCache::shared().addSpriteFramesWithFile(stem + ".plist");
    }
}

platform::NodePtr FightMapLayer::addRing(const std::string& frame, int z) {
    auto ring = platform::Node::create();
    ring->setContentSize({kRingSide, kRingSide});
    ring->setAnchorPoint({0.5, 0.5});
    ring->setPosition({display::cx(), kRingCentreY});
    for (int i = 0; i < kSpokes; ++i) {
        auto spoke = platform::Sprite::createWithSpriteFrameName(frame);
        // The spoke is anchored at its bottom centre and placed on the ring's centre, so rotation
        // swings it around the hub. Nine spokes at 0, 40, up to 320 degrees close the circle.
        spoke->setAnchorPoint({0.5, 0});
        spoke->setPosition({kRingSide / 2, kRingSide / 2});
        spoke->setRotation(kSpokeDegrees * i);
        ring->addChild(spoke);
    }
    ring->setName("ring_" + std::to_string(z));
    addChild(ring, z);
    return ring;
}

void FightMapLayer::turnCounterClockwise(platform::Node& ring, double seconds, double degrees) {
    // The turn is relative to the current rotation, so successive moves add up.
    ring.runAction(platform::RotateBy::create(seconds, -degrees));
}

}  // namespace qz::fight
