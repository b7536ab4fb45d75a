/*
 * Draws a fighter's hp bar and energy pips. The constructor loads the layout, keeps the bar of the
 * fighter's side, hides the other and lays a trail strip under the fill. After that each setter
 * brings its number into range and calls drawHp or drawEnergy, which redraw from the stored
 * values.
 */
#include "views/fight/HeroButton.h"

#include <algorithm>
#include <cmath>

#include "lib/Error.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Sprite.h"
#include "views/fight/RowValue.h"

namespace qz::fight {

std::shared_ptr<HeroButton> HeroButton::create(const Json& options) {
    return CCBLayer::create<HeroButton>(options);
}

HeroButton::HeroButton(const Json& options) : CCBView(options) {
    enemy_ = RowValue::number(options, "enemy") != 0;
    hp_ = RowValue::number(options, "hp", 0);
    totalHp_ = RowValue::number(options, "totalHp", 0);
    energy_ = std::max(0.0, RowValue::number(options, "energy", 0));
    totalEnergy_ = RowValue::number(options, "totalEnergy", 100);
    const std::string document = "ccb/views/fight/HeroButton.ccbi";
    loadCCB(document);
    // Checked once here, because the drawing code uses these nodes without a null test.
    for (const char* outlet : {"hp_bar_bg", "hp_bar", "enemy_hp_bar_bg", "enemy_hp_bar"})
        if (!getNode(outlet)) throw Error(std::string("outlet ") + outlet + " missing from " + document);
    for (int i = 1; i <= kPips; ++i)
        if (!getNode("energy_" + std::to_string(i)))
            throw Error("outlet energy_" + std::to_string(i) + " missing from " + document);
    getNode(enemy_ ? "hp_bar_bg" : "enemy_hp_bar_bg")->setVisible(false);
    bg_ = getNode(enemy_ ? "enemy_hp_bar_bg" : "hp_bar_bg");
    fill_ = getNode(enemy_ ? "enemy_hp_bar" : "hp_bar");
    // Above the trail, which is added at z-order 1, so only the part of the trail beyond the fill
    // shows.
    fill_->setLocalZOrder(2);
    fill_->setAnchorPoint({0, 0});
    fill_->setPosition(0, 0);
    // The unscaled size, taken once; drawHp divides by it to fit the fill to the background.
    fillSize_ = fill_->getContentSize();
    trail_ = platform::ProgressTimer::create(platform::Sprite::create("res/ui/battle/battle_yhp.png"));
    trail_->setType(platform::ProgressTimer::Type::Bar);
    // The midpoint at the left edge and a change rate along x only make the strip shrink towards
    // the left.
    trail_->setMidpoint({0, 0.5});
    trail_->setBarChangeRate({1, 0});
    trail_->setAnchorPoint({0, 0});
    trail_->setPosition(0, 0);
    trail_->setPercentage(100);
    trail_->setVisible(false);
    bg_->addChild(trail_, 1);
    drawHp();
    // drawHp has just started the trail's animation, so it is stopped and hidden again: a new bar
    // shows no loss.
    trail_->setVisible(false);
    trail_->stopAllActions();
    drawEnergy();
}

void HeroButton::setHp(double hp) {
    hp_ = std::clamp(hp, 0.0, std::max(0.0, totalHp_));
    drawHp();
}

void HeroButton::setTotalHp(double totalHp) {
    totalHp_ = totalHp;
    // A lower total pulls hp down with it, so 150 of 200 becomes 100 of 100, a full bar; a higher
    // total leaves hp alone.
    hp_ = std::clamp(hp_, 0.0, std::max(0.0, totalHp_));
    drawHp();
}

void HeroButton::setEnergy(double energy) {
    energy_ = std::max(0.0, energy);
    drawEnergy();
}

void HeroButton::setTotalEnergy(double totalEnergy) {
    totalEnergy_ = totalEnergy;
    drawEnergy();
}

int HeroButton::pipsFor(double energy) {
    // Written as a negation so that NaN also gives 0 instead of reaching the cast.
    if (!(energy > 0)) return 0;
    // Only full pips count: energy worth two and a half pips lights two, and the count stops at
    // kPips.
    return static_cast<int>(std::min<double>(kPips, std::floor(energy / kEnergyPerPip)));
}

void HeroButton::drawHp() {
    // Without a positive total the bar is empty, and the division by zero is avoided.
    const double share = totalHp_ > 0 ? hp_ / totalHp_ : 0;
    const platform::Size& box = bg_->getContentSize();
    // With 50 of 200 hp, a box 120 wide and a fill 60 wide, the scale is 0.25 * 120 / 60 = 0.5,
    // which draws 30 units.
    if (fillSize_.width > 0) fill_->setScaleX(share * box.width / fillSize_.width);
    if (fillSize_.height > 0) fill_->setScaleY(box.height / fillSize_.height);
    // The strip between the old and the new hp shrinks away under the fill.
    trail_->stopAllActions();
    trail_->setVisible(true);
    // ProgressTo starts from the current percentage, so a second hit during the shrink carries on
    // from where the strip stands.
    trail_->runAction(
        platform::Sequence::create({platform::ProgressTo::create(kTrailTime, share * 100), platform::Hide::create()}));
}

void HeroButton::drawEnergy() {
    const int shown = pipsFor(energy_);
    for (int i = 1; i <= kPips; ++i) getNode("energy_" + std::to_string(i))->setVisible(i <= shown);
}

}  // namespace qz::fight
