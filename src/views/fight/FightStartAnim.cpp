/*
 * Builds the three-part sign that opens a fight and lets the overlay time its end. The parts are
 * children of the overlay and play in turn.
 */
#include "views/fight/FightStartAnim.h"

#include "lib/Display.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Sprite.h"
#include "views/fight/FightOverlay.h"

namespace qz::fight {

void FightStartAnim(std::function<void()> done) {
    using namespace platform;
    auto overlay = FightOverlay::show(0.7, std::move(done));
    if (!overlay) return;
    const Vec2 centre{display::cx(), display::cy()};
    auto part = [&](const char* file) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(centre);
        overlay->addChild(sprite);
        return sprite;
    };
    auto a = part("res/ui/battle/battle_fight_a.png");
    a->setOpacity(0);
    a->runAction(FadeIn::create(0.15));
    auto b = part("res/ui/battle/battle_fight_b.png");
    b->setOpacity(0);
    b->runAction(Sequence::create({DelayTime::create(0.15), FadeIn::create(0.15)}));
    auto c = part("res/ui/battle/battle_fight_c.png");
    c->setVisible(false);
    // Enlarged to three times its size while hidden, so it is first seen large and then shrinks
    // into place. The wait of 0.3 s and the 0.4 s shrink add up to the overlay's 0.7 s.
    c->runAction(Sequence::create(
        {DelayTime::create(0.3), ScaleTo::create(0, 3), Show::create(), EaseBackOut::create(ScaleTo::create(0.4, 1))}));
}

}  // namespace qz::fight
