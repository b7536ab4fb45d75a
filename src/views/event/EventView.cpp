/*
 * Shows the worship page and turns its two buttons into server requests. build() creates the page
 * and asks for its state, and onPrayState() fills the labels and sets which buttons can be
 * pressed. Worship and make-up both go through claim(), which on success disables the pressed
 * button and lets showGain() fly the reward over it. Replies hold the page weakly, so one that
 * arrives after it is gone is dropped.
 */
#include "views/event/EventView.h"

#include "data/Common.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/Session.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Label.h"
#include "platform/ui/ControlButton.h"
#include "views/ScreenOpeners.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/helper.h"

namespace qz {

namespace {

// Both null and false mean success; any other value is an error.
bool failed(const Json& error) {
    return !(error.is_null() || error == Json(false));
}

}  // namespace

void EventView::installOpener() {
    ScreenOpeners::set("EventView", [](const Json&) { createWithBg(); });
}

std::shared_ptr<EventView> EventView::build(const Json& params) {
    auto view = create<EventView>(params);
    // Without a session the page is still returned, but keeps the state its layout gave it.
    if (Session* session = Session::current()) {
        session->send("PROSTRATE.prostrateUI", Json::object(), [weak = view->weakSelf()](const Json& e, const Json& r) {
            if (const auto page = weak.lock()) page->onPrayState(e, r);
        });
    }
    return view;
}

std::weak_ptr<EventView> EventView::weakSelf() {
    return std::static_pointer_cast<EventView>(shared_from_this());
}

EventView::EventView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    showFigure();
    if (const auto light = getNode("light"))
        light->runAction(platform::RepeatForever::create(platform::RotateBy::create(3, 360)));
    setHandler("worship_btn", [this](BaseClass&, platform::Node&) { worship(); });
    setHandler("makeup_btn", [this](BaseClass&, platform::Node&) { makeUp(); });
}

// Each missing piece is logged and leaves the page without its figure; the rest of the page does
// not depend on it.
void EventView::showFigure() {
    const auto row = TableMetaHelper::getRow("mercenary", Json(kFigureId));
    const auto place = getNode("role");
    if (!row || !place || !place->getParent()) {
        printLog("EVENT", "mercenary %d: no row, the worship page shows no figure", kFigureId);
        return;
    }
    const Json bone = row->value("bone", Json());
    const auto scale = TableMetaHelper::numberOf(row->value("scene_scale", Json()));
    if (!bone.is_string() || !scale) {
        printLog("EVENT", "mercenary %d: no bone or scene_scale, the worship page shows no figure", kFigureId);
        return;
    }
    // The row's own scale is enlarged by 1.7, so a scene_scale of 0.5 is drawn at 0.85.
    auto figure = DragonBonesNode::create("anims", bone.get<std::string>(), *scale * 1.7);
    figure->setName("figure");
    // Anchored at the middle of its lower edge, so the figure stands on the outlet's position.
    figure->setAnchorPoint({0.5, 0});
    figure->setPosition(place->getPosition());
    place->getParent()->addChild(figure, place->getLocalZOrder());
    figure->gotoAndPlay("Stand");
}

void EventView::enable(const std::string& button, bool on) {
    if (const auto b = getNode<platform::ControlButton>(button)) b->setEnabled(on);
}

void EventView::onPrayState(const Json& error, const Json& reply) {
    if (failed(error)) return;
    const auto number = [&reply](const char* field) -> std::optional<double> {
        const Json value = reply.is_object() ? reply.value(field, Json()) : Json();
        if (!value.is_number()) {
            printLog("EVENT", "PROSTRATE.prostrateUI: the reply has no number in %s", field);
            return std::nullopt;
        }
        return value.get<double>();
    };
    // All three are read before the check, so every missing field gets logged. Nothing on the page
    // changes unless all are numbers.
    const auto omit = number("omitNum");
    const auto status = number("status");
    const auto counts = number("counts");
    if (!omit || !status || !counts) return;
    omitNum_ = static_cast<int>(*omit);
    if (const auto miss = getNode<platform::Label>("miss_txt")) miss->setString(std::to_string(omitNum_));
    // Three missed worships cost 3 * 100, shown as "300".
    if (const auto money = getNode<platform::Label>("money_txt"))
        money->setString(std::to_string(static_cast<long long>(omitNum_ * kMakeUpPrice)));
    // Worship is open only while status is not 1 and counts is not above 0; make-up needs at least
    // one missed day.
    enable("worship_btn", !(*status == 1 || *counts > 0));
    enable("makeup_btn", omitNum_ != 0);
}

void EventView::worship() {
    claim("PROSTRATE.prostrate", "worship_btn", [] { return 1; });
}

void EventView::makeUp() {
    // The number is read when the reply arrives, not at the tap, so it reflects the latest state.
    // Capturing this is sound because claim() calls it only after locking the page.
    claim("PROSTRATE.repair", "makeup_btn", [this] { return omitNum_; });
}

void EventView::claim(const char* service, const std::string& button, std::function<int()> count) {
    Session* session = Session::current();
    if (!session) return;
    const bool worship = button == "worship_btn";
    session->send(service, Json::object(),
                  [weak = weakSelf(), button, count = std::move(count), worship](const Json& error, const Json&) {
                      const auto page = weak.lock();
                      if (!page || failed(error)) return;
                      // Disabled only on success, so after an error the player can try again.
                      page->enable(button, false);
                      page->showGain(button, count());
                      // Sent for a worship alone; a make-up leaves the prompt as it is.
                      if (worship) app().trigger("cancel_pray_prompt");
                  });
}

// Multiplies the configured gain per worship by the count: 10 each for 3 worships gives "1006:30".
// A missing setting or reward row is logged and nothing flies, though the claim itself has already
// succeeded.
void EventView::showGain(const std::string& button, int count) {
    const Json& per = GameConfig::shared().value("PROSTRATE_PHYSICAL");
    const auto amount = TableMetaHelper::numberOf(per);
    if (!amount) {
        printLog("EVENT", "system_config has no number under PROSTRATE_PHYSICAL: no gain is shown");
        return;
    }
    if (!TableMetaHelper::getRow("reward", Json(kRewardId))) {
        printLog("EVENT", "reward %d: no row, no gain is shown", kRewardId);
        return;
    }
    // Stored before the button is looked up, so lastGain() reports the gain even when no words can
    // be placed.
    lastGain_ = std::to_string(kRewardId) + ":" + std::to_string(static_cast<long long>(*amount * count));
    const Json items = common::parseRewardItems(Json(lastGain_));
    const auto node = getNode(button);
    if (!items.is_array() || items.empty() || !node || !node->getParent()) return;
    // The string holds a single reward, so the first item is the whole gain. The words are added
    // beside the button, not inside it, at its position.
    auto words = helper::getAwardFlyWords(items[0]);
    words->setPosition(node->getPosition());
    node->getParent()->addChild(words, 10);
}

}  // namespace qz
