#pragma once

#include <functional>
#include <memory>

#include "views/ViewStatic.h"
#include "views/common/NumberBox.h"

namespace qz {

// The popup for choosing a quantity to buy: a NumberBox, the total price with the currency's
// icon, a hint, maximum and minimum buttons, confirm and cancel. Options: tip, unitName
// ("coin": the icon "ui/icons/iconcoin.png"), unitPrice (1), maxNum (optional).
class NumberSelectionBox : public ViewStatic<NumberSelectionBox> {
    QZ_CLASS(NumberSelectionBox, CCBView)

    using OnConfirm = std::function<void(int quantity)>;

    using ViewStatic::createWithMask;
    // The masked popup with its confirm callback.
    static std::shared_ptr<NumberSelectionBox> createWithMask(const Json& options, OnConfirm onConfirm);

    explicit NumberSelectionBox(const Json& options = Json::object());

    void setOnConfirm(OnConfirm onConfirm) { onConfirm_ = std::move(onConfirm); }
    // Calls onConfirm with the quantity, unless it is 0, then closes.
    void confirm();
    void updatePrice();

    std::shared_ptr<NumberBox> number_box;

private:
    double unitPrice() const;
    OnConfirm onConfirm_;
};

}  // namespace qz
