/*
 * Sizes and animates the fill of a progress bar. The loadInfo overloads end in setBar for a direct
 * change or in flow for an animated one, after stopping whatever ran before. setBar is where the
 * ratio is stored, and sizeFill turns a ratio into a width for the fill and the shadow alike. A
 * flow runs as a repeating action on the bar itself and calls flow again for each further whole
 * bar, so stopping the bar's actions ends the whole chain.
 */
#include "views/common/ColumnarBar.h"

#include <algorithm>
#include <memory>

#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/Utils.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrame.h"
#include "platform/scene/TextureCache.h"
#include "views/CcbMap.h"

namespace qz {

void ColumnarBar::registerClass() {
    if (!ccb_map().has("ColumnarBar")) ccb_map().add<ColumnarBar>("ColumnarBar");
}

ColumnarBar::ColumnarBar(const Json& options) : CCBView(options) {
    loadCCB("ccb/common/ColumnarBar.ccbi");
    // The full width must be read before setBar resizes the fill, since later ratios are measured
    // against it.
    if (auto fill = getNode<platform::Scale9Sprite>("columnar_bar")) full_ = fill->getContentSize();
    // Mode and style come before the ratio because sizeFill depends on the mode and on the
    // sprite's own width and insets.
    if (fields().contains("mode") && fields()["mode"].is_string()) mode = fields()["mode"].get<std::string>();
    if (fields().contains("style") && fields()["style"].is_string()) setStyle(fields()["style"].get<std::string>());
    if (fields().contains("ratio") && fields()["ratio"].is_number()) setBar(fields()["ratio"].get<double>());
}

void ColumnarBar::setStyle(const std::string& name) {
    // Both paths are resolved before anything is assigned: a missing image throws here, while the
    // old style is still whole.
    const std::string background = imgFullpath("ui/bars/" + name + "_a");
    const std::string fill = imgFullpath("ui/bars/" + name + "_b");
    style = name;
    if (auto bg = getNode<platform::Sprite>("bar_bg")) bg->setTexture(background);
    const platform::TexturePtr texture = platform::TextureCache::shared().addImage(fill);
    if (!texture) return;
    const platform::Size size = texture->getContentSize();
    for (const char* outlet : {"columnar_bar", "shadow_bar"}) {
        if (auto sprite = getNode<platform::Scale9Sprite>(outlet)) {
            sprite->setSpriteFrame(
                platform::SpriteFrame::create(texture, platform::Rect({0, 0}, size), false, {0, 0}, size));
        }
    }
}

ColumnarBar& ColumnarBar::loadInfo(double r, bool animate, Done done) {
    if (auto shadow = getNode("shadow_bar")) shadow->setVisible(false);
    // A running flow has to end before a new one starts, or two repeats would both write the
    // ratio. The stopped flow's callback is not called.
    stopAllAnims();
    if (animate) {
        flow(r, std::move(done));
    } else {
        setBar(r);
    }
    return *this;
}

ColumnarBar& ColumnarBar::loadInfo(const Json& info, bool animate, Done done) {
    if (info.is_number()) return loadInfo(info.get<double>(), animate, std::move(done));
    if (!info.is_object()) throw Error("ColumnarBar:loadInfo: a ratio or {style, mode, ratio}, not " + info.dump());
    if (info.contains("style") && info["style"].is_string()) setStyle(info["style"].get<std::string>());
    // An object without a mode resets it to "scale9", whereas a missing style or ratio keeps the
    // present one.
    mode = info.contains("mode") && info["mode"].is_string() ? info["mode"].get<std::string>() : "scale9";
    const double r = info.contains("ratio") && info["ratio"].is_number() ? info["ratio"].get<double>() : ratio;
    return loadInfo(r, animate, std::move(done));
}

void ColumnarBar::sizeFill(platform::Scale9Sprite& fill, double r) const {
    const double w = full_.width * r;
    const platform::Rect& insets = fill.getCapInsets();
    // The width of the two end caps. With an original width of 40 and insets from 10 that are 20
    // wide, it is 10 + (40 - 10 - 20) = 20. A bar 200 wide at ratio 0.05 needs only 10, so it is
    // squeezed.
    const double caps = insets.origin.x + (fill.getOriginalSize().width - insets.origin.x - insets.size.width);
    if (w <= caps || mode == "scale") {
        // Too short for its caps: the whole sprite is squeezed instead.
        fill.setContentSize(full_);
        fill.setScaleX(r);
    } else {
        fill.setContentSize({w, full_.height});
        // Undoes the squeeze that a shorter ratio may have left behind.
        fill.setScaleX(1);
    }
}

void ColumnarBar::setBar(double r) {
    r = std::clamp(r, 0.0, 1.0);
    if (auto fill = getNode<platform::Scale9Sprite>("columnar_bar")) sizeFill(*fill, r);
    ratio = r;
}

void ColumnarBar::setShadowBar(double r, const std::string& animation) {
    auto shadow = getNode<platform::Scale9Sprite>("shadow_bar");
    if (!shadow) return;
    // The shadow is sized like the fill, so the two line up; the stored ratio is not touched.
    sizeFill(*shadow, std::clamp(r, 0.0, 1.0));
    shadow->setVisible(true);
    if (animation == "blink") {
        shadow->runAction(platform::RepeatForever::create(platform::Sequence::create(
            {platform::FadeOut::create(kBlinkSeconds), platform::FadeIn::create(kBlinkSeconds)})));
    }
}

// Fills one bar per wave. From 0.4 to a target of 2.5, the first wave runs to 1 and raises
// "startNextWave" with 1, the second runs from 0 to 1 and raises it with 2, and the third ends at
// 0.5 and calls `done` with 0.5.
void ColumnarBar::flow(double target, Done done, int wave) {
    if (target <= 0) {
        setBar(0);
        if (done) done(std::nullopt);
        return;
    }
    if (target > kMaxFlow) {
        printError("flow ratio is too big: %s", target);
        return;
    }
    const double rest = target - 1;
    const double end = rest > 0 ? 1 : target;
    const double direction = ratio < target ? 1 : -1;
    flowing = true;
    // Shared, so that the position lives on from tick to tick. The action is held weakly because
    // its own callback holds this pointer, and a strong one would keep both alive for ever.
    auto value = std::make_shared<double>(ratio);
    auto repeat = std::make_shared<std::weak_ptr<platform::Action>>();
    // The action is the bar's own, so `this` outlives it.
    *repeat = NodeExt(*this).schedule(
        [this, value, repeat, rest, end, direction, done, wave] {
            *value += kFlowStep * direction;
            // Negative while the end is still ahead, whichever way the bar moves. When ratio and
            // target are equal the direction is -1, and the first tick already counts as arrived.
            if ((*value - end) * direction < 0) {
                setBar(*value);
                return;
            }
            // Only this repeat stops: `flowing` stays set from the first wave to the last.
            if (platform::ActionPtr running = repeat->lock()) stopAction(running);
            // The last step can overshoot, so the bar is put exactly on the end.
            setBar(end);
            if (rest > 0) {
                emit("startNextWave", wave);
                setBar(0);
                flow(rest, done, wave + 1);
                return;
            }
            const bool empty = done ? done(end) : false;
            if (end == 1 && empty) setBar(0);
            flowing = false;
        },
        kFlowInterval);
}

void ColumnarBar::stopAnim(const std::string& outlet) {
    if (platform::NodePtr node = getNode(outlet)) {
        // A blink stopped halfway would leave the outlet half transparent.
        node->setOpacity(255);
        node->stopAllActions();
    }
}

void ColumnarBar::stopAnim() {
    stopAllActions();
    flowing = false;
}

void ColumnarBar::stopAllAnims() {
    stopAnim("columnar_bar");
    stopAnim("shadow_bar");
    stopAnim();
}

}  // namespace qz
