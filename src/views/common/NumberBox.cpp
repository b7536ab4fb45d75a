/*
 * Steps a number up and down by button taps, by holding a button, or by direct calls. Taps and the
 * hold timer both end in `add` or `minus`, which change `num`, refresh the label and buttons and
 * then raise an event, so listeners read the new value. Each button has a `Hold` record with its
 * touch listener, the start of the touch and the running repeat action.
 */
#include "views/common/NumberBox.h"

#include <string>

#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/ui/ControlButton.h"
#include "views/CcbMap.h"

namespace qz {

namespace {

// A missing or non-numeric field gives the fallback, which is how `loadInfo` keeps the current
// value.
int intField(const Json& record, const char* key, int fallback) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_number()) return fallback;
    return record[key].get<int>();
}

const char* buttonOutlet(int button) {
    return button == NumberBox::kMinusButton ? "minus_btn" : "add_btn";
}

}  // namespace

void NumberBox::registerClass() {
    if (!ccb_map().has("NumberBox")) ccb_map().add<NumberBox>("NumberBox");
}

NumberBox::NumberBox(const Json& options) : CCBView(options) {
    num = intField(fields(), "num", 1);
    max_num = intField(fields(), "max_num", 99);
    // The layout has to be loaded before `setHold`, which looks the buttons up in it.
    loadCCB("ccb/common/NumberBox.ccbi");
    setHandler("minus_btn", [](BaseClass& self, platform::Node&) { static_cast<NumberBox&>(self).minus(); });
    setHandler("add_btn", [](BaseClass& self, platform::Node&) { static_cast<NumberBox&>(self).add(); });
    setHold(kMinusButton);
    setHold(kAddButton);
    showNum();
    updateButtons();
}

NumberBox::~NumberBox() {
    // The hold listeners point at this box; its buttons may be held elsewhere.
    for (Hold& hold : holds_) {
        if (hold.listener) platform::Director::shared().eventDispatcher().removeEventListener(hold.listener);
    }
}

void NumberBox::showNum() {
    if (auto label = getNode<platform::Label>("number")) label->setString(std::to_string(num));
}

void NumberBox::updateButtons() {
    if (auto add = getNode<platform::ControlButton>("add_btn")) add->setEnabled(num < max_num);
    // Minus is disabled only at 0. At 1 it stays enabled, although `minus` goes no lower and just
    // raises its event.
    if (auto minus = getNode<platform::ControlButton>("minus_btn")) minus->setEnabled(num > 0);
}

void NumberBox::loadInfo(const Json& info) {
    num = intField(info, "num", num);
    max_num = intField(info, "max_num", max_num);
    showNum();
    emit("on_load");
    // Comes after "on_load", so a maximum that a listener sets there already counts for the
    // buttons.
    updateButtons();
}

void NumberBox::add() {
    if (num < max_num) ++num;
    showNum();
    updateButtons();
    emit("on_add");
}

void NumberBox::minus() {
    if (num > 1) --num;
    showNum();
    updateButtons();
    emit("on_minus");
}

void NumberBox::toMax() {
    num = max_num;
    updateButtons();
    showNum();
    emit("on_add");
}

void NumberBox::toMin() {
    num = max_num > 0 ? 1 : 0;
    updateButtons();
    showNum();
    emit("on_minus");
}

// The hold listener is asked in front of the button, so it has to find out for itself whether the
// box is hidden, be it by its own flag or by a parent's.
bool NumberBox::shownWithAncestors() const {
    for (const platform::Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

void NumberBox::stopHold(Hold& hold) {
    // The weak pointer is empty when the action is already gone, so stopping twice does no harm.
    if (platform::ActionPtr running = hold.repeat.lock()) stopAction(running);
    hold.repeat.reset();
    hold.start.reset();
}

void NumberBox::setHold(int button) {
    if (button != kMinusButton && button != kAddButton)
        throw Error("NumberBox:setHold: 1 or 2, not " + std::to_string(button));
    platform::NodePtr target = getNode(buttonOutlet(button));
    if (!target) {
        printError("NumberBox:setHold: no %s", buttonOutlet(button));
        return;
    }
    // Button 1 uses slot 0 and button 2 slot 1. The array never moves its elements, so the
    // listeners can keep a reference to their slot.
    Hold& hold = holds_[static_cast<std::size_t>(button - 1)];
    auto& events = platform::Director::shared().eventDispatcher();
    if (hold.listener) events.removeEventListener(hold.listener);
    hold.listener = platform::EventListenerTouchOneByOne::create();
    // The button's own listener swallows, so this one stands in front of it and lets the touch
    // go on to the button's tap. The listener goes with the button, a child of this box.
    platform::Node* raw = target.get();
    hold.listener->onTouchBegan = [this, &hold, raw, button](platform::Touch& touch, platform::Event&) {
        // Returning false leaves the touch unclaimed, so no move or end follows for it.
        if (!shownWithAncestors() || !raw->getParent()) return false;
        // The bounding box is in the parent's coordinates, so the touch is converted to the
        // parent's space and not the button's.
        if (!raw->getBoundingBox().containsPoint(raw->getParent()->convertTouchToNodeSpace(touch))) return false;
        stopHold(hold);
        hold.start = convertTouchToNodeSpace(touch);
        hold.moved = false;
        hold.repeat =
            NodeExt(*this).schedule([this, button] { button == kMinusButton ? minus() : add(); }, kHoldInterval);
        return true;
    };
    hold.listener->onTouchMoved = [this, &hold](platform::Touch& touch, platform::Event&) {
        if (hold.moved || !hold.start) return;
        // Measured from the first touch, not the last move: from (10, 10) to (40, 50) is exactly
        // 50 and ends the repeat. It does not start again until a new touch.
        if (convertTouchToNodeSpace(touch).distance(*hold.start) >= kHoldMoveLimit) {
            hold.moved = true;
            stopHold(hold);
        }
    };
    auto release = [this, &hold](platform::Touch&, platform::Event&) {
        if (!hold.moved) stopHold(hold);
    };
    hold.listener->onTouchEnded = release;
    hold.listener->onTouchCancelled = release;
    events.addEventListenerInFront(hold.listener, raw);
}

}  // namespace qz
