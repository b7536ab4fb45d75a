/*
 * Asks for an amount with an embedded `NumberBox` and shows the price for it. The constructor
 * registers the stepper, loads the layout, applies the options and then listens to the stepper's
 * steps to keep the price current. The amount lives only in `number_box`; confirming reads it from
 * there, hands it to the callback and removes the dialog.
 */
#include "views/common/NumberSelectionBox.h"

#include <algorithm>
#include <string>

#include "lib/Log.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"

namespace qz {

std::shared_ptr<NumberSelectionBox> NumberSelectionBox::createWithMask(const Json& options, OnConfirm onConfirm) {
    std::shared_ptr<NumberSelectionBox> box = ViewStatic::createWithMask(options);
    // Set after construction because a function cannot travel in the Json options; it is read only
    // when the user confirms.
    box->setOnConfirm(std::move(onConfirm));
    return box;
}

NumberSelectionBox::NumberSelectionBox(const Json& options) : ViewStatic(options) {
    NumberBox::registerClass();  // the layout embeds the stepper
    loadCCB("ccb/common/NumberSelectionBox.ccbi");
    number_box = getNode<NumberBox>("number_box");
    if (!number_box) throw Error("NumberSelectionBox: the layout has no NumberBox \"number_box\"");

    const Json& unitName = fields().value("unitName", Json("coin"));
    if (auto icon = getNode<platform::Sprite>("icon_sp")) {
        icon->setTexture("ui/icons/icon" + (unitName.is_string() ? unitName.get<std::string>() : "coin") + ".png");
    }
    const Json& tip = fields().value("tip", Json(""));
    if (auto label = getNode<platform::Label>("tip_txt"))
        label->setString(tip.is_string() ? tip.get<std::string>() : "");

    const Json& maxNum = fields().value("maxNum", Json());
    if (maxNum.is_number()) number_box->setMaxNum(maxNum.get<int>());
    // A maximum below 1 must not leave the number at 1: clamp it and show the buttons for it.
    const int n = std::clamp(number_box->getNum(), 0, std::max(0, number_box->max_num));
    // A maximum of 0 turns the initial 1 into 0, and a maximum of 5 leaves it at 1. The inner max
    // keeps the upper bound from falling below the lower one, which `std::clamp` does not allow.
    number_box->loadInfo({{"num", n}, {"max_num", number_box->max_num}});
    // Called directly because `loadInfo` raises "on_load", which is not among the events listened
    // to below.
    updatePrice();

    listenTo(*number_box, "on_add on_minus", [this] { updatePrice(); });
    setHandler("max_btn",
               [](BaseClass& self, platform::Node&) { static_cast<NumberSelectionBox&>(self).number_box->toMax(); });
    setHandler("min_btn",
               [](BaseClass& self, platform::Node&) { static_cast<NumberSelectionBox&>(self).number_box->toMin(); });
    setHandler("cancel_btn", [](BaseClass& self, platform::Node&) { static_cast<NumberSelectionBox&>(self).remove(); });
    setHandler("confirm_btn",
               [](BaseClass& self, platform::Node&) { static_cast<NumberSelectionBox&>(self).confirm(); });
}

// A missing or non-numeric price counts as 1, so the price label then shows the amount itself.
double NumberSelectionBox::unitPrice() const {
    const Json& price = fields().value("unitPrice", Json(1));
    return price.is_number() ? price.get<double>() : 1;
}

void NumberSelectionBox::updatePrice() {
    if (auto label = getNode<platform::Label>("price_txt")) {
        // Three units at 2.5 give 7.5 as the value to format.
        label->setString(numberText(number_box->getNum() * unitPrice()));
    }
}

void NumberSelectionBox::confirm() {
    const int n = number_box->getNum();
    if (n > 0) {
        if (onConfirm_) {
            // A copy, so the function being run stays whole even if it sets another callback on
            // this box.
            const OnConfirm call = onConfirm_;
            call(n);
        } else {
            printError("NumberSelectionBox: no onConfirm for %d", n);
        }
    }
    // An amount of 0 also closes the dialog, without calling anyone.
    remove();
}

}  // namespace qz
