/*
 * Shared drawing and mop-up steps for the dungeon pages. The small setters look a node up by its
 * outlet name and do nothing when it is absent or of another type, so callers need no checks of
 * their own. redrawSoon merges bursts of change events into one draw, and toBar swaps a layout
 * sprite for a progress timer. drawWipeButtons and wipe belong together: both ask getWipeLeftTime,
 * the first to choose the button and the second to choose between paying and fighting.
 */
#include "views/dungeon/DungeonViewHelper.h"

#include <cmath>
#include <utility>

#include "data/Common.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "models/LevelModels.h"
#include "models/ModelReply.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "views/CCBLayer.h"
#include "views/DialogView.h"
#include "views/common/Article.h"
#include "views/popups/PropsMiss.h"

namespace qz {

namespace {

constexpr const char* kTag = "DUNGEON";

}  // namespace

void DungeonViewHelper::setText(const CCBLayer& layer, const std::string& outlet, const std::string& text) {
    if (auto label = layer.getNode<platform::Label>(outlet)) label->setString(text);
}

void DungeonViewHelper::setVisible(const CCBLayer& layer, const std::string& outlet, bool visible) {
    if (auto node = layer.getNode(outlet)) node->setVisible(visible);
}

void DungeonViewHelper::setEnabled(const CCBLayer& layer, const std::string& outlet, bool enabled) {
    if (auto button = layer.getNode<platform::ControlButton>(outlet)) button->setEnabled(enabled);
}

void DungeonViewHelper::setTitle(const CCBLayer& layer, const std::string& outlet, const std::string& title) {
    auto button = layer.getNode<platform::ControlButton>(outlet);
    if (!button) return;
    // Both states get the title, so the text does not change while the button is pressed.
    button->setTitleForState(title, platform::ControlState::Normal);
    button->setTitleForState(title, platform::ControlState::Highlighted);
}

std::string DungeonViewHelper::number(const Json& record, const std::string& key) {
    // A record that is no object reads as 0. Fractions are rounded to the nearest whole number, so
    // 12.6 becomes "13".
    const double value = record.is_object() ? ModelReply::numberOr(record.value(key, Json(0))) : 0;
    return std::to_string(static_cast<long long>(std::llround(value)));
}

platform::NodePtr DungeonViewHelper::newPointer() {
    auto pointer = platform::Sprite::create(kPointerImage);
    pointer->setVisible(false);
    // Ten down and ten up add up to nothing, so the pointer bobs every 0.4 seconds without
    // drifting from its place.
    pointer->runAction(platform::RepeatForever::create(
        platform::Sequence::create({platform::MoveBy::create(0.2, {0, -10}), platform::MoveBy::create(0.2, {0, 10})})));
    return pointer;
}

void DungeonViewHelper::redrawSoon(platform::Node& node, const std::shared_ptr<bool>& pending,
                                   std::function<void()> draw) {
    // A draw is already queued and will read the newest data, so this request can be dropped.
    if (*pending) return;
    *pending = true;
    // The draw runs as an action of the node and not inside the event that asked for it. The flag
    // is cleared before drawing, so a change raised by the draw itself can queue another. The
    // action shares ownership of the flag.
    node.runAction(
        platform::Sequence::create({platform::DelayTime::create(0), platform::CallFunc::create([pending, draw] {
                                        *pending = false;
                                        draw();
                                    })}));
}

std::shared_ptr<platform::ProgressTimer> DungeonViewHelper::toBar(CCBLayer& layer, const std::string& outlet,
                                                                  bool vertical, double percentage) {
    auto sprite = layer.getNode<platform::Sprite>(outlet);
    // A bar can only take the place of a sprite that has a parent; otherwise the layout stays as
    // it was and the caller gets null.
    if (!sprite || !sprite->getParent()) return nullptr;
    auto bar = platform::ProgressTimer::create(
        sprite->getTexture() ? platform::Sprite::createWithTexture(sprite->getTexture()) : platform::Sprite::create());
    bar->setType(platform::ProgressTimer::Type::Bar);
    // The midpoint is the end that stays fixed: a vertical bar grows from the bottom up, a
    // horizontal one from left to right. The change rate limits the growth to that one axis.
    bar->setMidpoint(vertical ? platform::Vec2{0.5, 0} : platform::Vec2{0, 0.5});
    bar->setBarChangeRate(vertical ? platform::Vec2{0, 1} : platform::Vec2{1, 0});
    bar->setContentSize(sprite->getContentSize());
    bar->setAnchorPoint(sprite->getAnchorPoint());
    bar->setPosition(sprite->getPosition());
    bar->setPercentage(percentage);
    // The parent is fetched before the sprite is removed, and the bar takes over the sprite's
    // drawing order.
    platform::Node* parent = sprite->getParent();
    parent->addChild(bar, sprite->getLocalZOrder());
    sprite->removeFromParent();
    // Later lookups by the outlet name must find the bar and not the removed sprite.
    layer.pElements[outlet] = bar;
    return bar;
}

void DungeonViewHelper::drawWipeButtons(const CCBLayer& layer, const LevelModels& level, int difficulty) {
    const auto left = LevelModels::getWipeLeftTime();
    setVisible(layer, "wipe_btn", !left);
    setVisible(layer, "wipe_cold_btn", static_cast<bool>(left));
    if (left) setTitle(layer, "wipe_cold_btn", "(" + *left + ")");
    // Comes after the cooldown choice because it overrules it: a difficulty that cannot be mopped
    // up shows neither button. Difficulties count from 1, so 1 reads kNames[0].
    if (!level.getCanWipe(LevelModels::kNames[difficulty - 1])) {
        setVisible(layer, "wipe_btn", false);
        setVisible(layer, "wipe_cold_btn", false);
    }
    setTitle(layer, "wipe_btn", std::to_string(static_cast<long long>(level.getWipesCount())));
}

void DungeonViewHelper::wipe(const std::shared_ptr<LevelModels>& level, int difficulty) {
    // During the cooldown the tap only offers to clear it for gold. Confirming does not start the
    // mop-up; that takes another call once the cooldown is gone.
    if (LevelModels::getWipeLeftTime()) {
        const double price = ModelReply::numberOr(App::system_config().value("SYS_INSTANCE_RAID_ONE_MONEY", Json(0)));
        const std::string money = std::to_string(static_cast<long long>(price));
        auto dialog = DialogView::confirm("是否需要花费 " + money + "金币 清除冷却时间?");
        dialog->bind("confirm", [price] { PropsMiss::gold(price, [] { LevelModels::clearWipe(); }); });
        return;
    }
    const int count = static_cast<int>(level->getWipesCount());
    if (count <= 0) {
        printLog(kTag, "mop-up of level %s with a count of 0: nothing sent", level->id().dump());
        return;
    }
    // The check's callback holds the level weakly and sends nothing if the record is gone by then.
    std::weak_ptr<LevelModels> weak = level;
    // The check covers all fights at once: a phy of 6 and a count of 5 ask for 30. The same count
    // is captured for doWipe, so what is sent matches what was checked.
    level->checkFight(ModelReply::numberOr(level->get("phy")) * count, count, [weak, difficulty, count] {
        if (auto alive = weak.lock()) alive->doWipe(difficulty, count);
    });
}

void DungeonViewHelper::fillSlots(const CCBLayer& layer, const std::string& prefix, int count, const Json& items) {
    const int held = items.is_array() ? static_cast<int>(items.size()) : 0;
    for (int i = 1; i <= count; ++i) {
        auto slot = layer.getNode(prefix + std::to_string(i));
        if (!slot) continue;
        // Emptied first, so filling the same slots again does not stack icons.
        slot->removeAllChildren();
        // With three slots and two items, slots 1 and 2 show and slot 3 is hidden. Items beyond
        // the count are not drawn.
        slot->setVisible(i <= held);
        if (i > held) continue;
        auto icon = CCBLayer::create<Article>(items[i - 1]);
        icon->setAnchorPoint({0.5, 0.5});
        icon->setPosition({slot->getContentSize().width / 2, slot->getContentSize().height / 2});
        slot->addChild(icon);
    }
}

Json DungeonViewHelper::rewardItems(const Json& rewards, const std::string& what) {
    // An unreadable reward turns into an empty list and a log entry naming its owner, so one bad
    // entry does not stop the page from being drawn.
    try {
        return common::parseRewardItems(rewards);
    } catch (const Error& e) {
        printLog(kTag, "the reward of %s cannot be read: %s", what, std::string(e.what()));
        return Json::array();
    }
}

}  // namespace qz
