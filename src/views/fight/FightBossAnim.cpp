/*
 * Builds the boss warning on an overlay: two tiled strips slide in opposite directions while a
 * sign pulses in the middle.
 */
#include "views/fight/FightBossAnim.h"

#include "lib/Display.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Sprite.h"
#include "views/fight/FightOverlay.h"

namespace qz::fight {

platform::NodePtr FightBossAnim(std::function<void()> done) {
    using namespace platform;
    auto overlay = FightOverlay::show(1.5, std::move(done));
    // `done` has already been moved into the overlay call, so it cannot be run from here.
    if (!overlay) return nullptr;
    const double W = display::width();
    const double H = display::height();
    auto strip = [&](const Vec2& anchor, const Vec2& at, double slide) {
        auto sprite = Sprite::create("res/ui/battle/battle_boss_b.png");
        // Repeat wrap lets the 2560 wide rectangle tile a narrower texture.
        sprite->setRepeatWrap(true);
        sprite->setTextureRect(Rect(0, 0, 2560, 128));
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(at);
        // 2000 units in 5 seconds is 400 a second.
        sprite->runAction(MoveBy::create(5, {slide, 0}));
        overlay->addChild(sprite);
    };
    strip({0, 1}, {0, H}, -2000);
    strip({1, 0}, {W, 0}, 2000);
    auto sign = Sprite::create("res/ui/battle/battle_boss_a.png");
    sign->setPosition({display::cx(), display::cy()});
    // One fade out and in takes a second.
    sign->runAction(RepeatForever::create(Sequence::create({FadeOut::create(0.5), FadeIn::create(0.5)})));
    overlay->addChild(sign);
    return overlay;
}

}  // namespace qz::fight
