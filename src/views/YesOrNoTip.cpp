/*
 * Asks the player a yes/no question and hands the answer to the caller's callbacks. showWithParent
 * creates the popup under its mask, where the constructor loads the layout with an empty message,
 * and then calls loadInfo again with the real text and callbacks. Confirm runs its callback and
 * closes; cancel also emits "close" between those two steps.
 */
#include "views/YesOrNoTip.h"

#include "lib/Display.h"
#include "platform/scene/Label.h"

namespace qz {

std::shared_ptr<YesOrNoTip> YesOrNoTip::showWithParent(const std::string& message, Callback onConfirm,
                                                       Callback onCancel, const platform::NodePtr& parent) {
    auto tip = createWithMask();
    tip->loadInfo(message, std::move(onConfirm), std::move(onCancel), parent);
    return tip;
}

YesOrNoTip::YesOrNoTip(const Json& options) : ViewStatic(options) {
    loadCCB("ccb/views/giftBox/Tip.ccbi");
    loadInfo("");
}

void YesOrNoTip::loadInfo(const std::string& message, Callback onConfirm, Callback onCancel,
                          const platform::NodePtr& parent) {
    // A missing callback becomes one that does nothing, since calling an empty std::function
    // throws and the button handlers call theirs unchecked.
    onConfirm_ = onConfirm ? std::move(onConfirm) : Callback([](const platform::NodePtr&) {});
    onCancel_ = onCancel ? std::move(onCancel) : Callback([](const platform::NodePtr&) {});
    // Held weakly: the caller's screen may go while the popup is open.
    parent_ = parent;
    if (auto tip = getNode<platform::Label>("tip")) display::setStringWithAutoLineBreak(*tip, message, kTipWidth);
    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) {
        auto& popup = static_cast<YesOrNoTip&>(self);
        Callback confirm = popup.onConfirm_;  // the callback may replace the handlers
        confirm(popup.parent_.lock());
        popup.close();
    });
    setHandler("cancel_btn", [](BaseClass& self, platform::Node&) {
        auto& popup = static_cast<YesOrNoTip&>(self);
        Callback cancel = popup.onCancel_;
        cancel(popup.parent_.lock());
        popup.emit("close");
        popup.close();
    });
}

}  // namespace qz
