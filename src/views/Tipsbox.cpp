/*
 * Shows short toasts and turns reply codes into something the player can read. message tries the
 * message table first, then the silver and gold shortage ranges, and at last shows the bare number
 * as a toast.
 */
#include "views/Tipsbox.h"

#include <fmt/format.h>

#include "lib/AppHooks.h"
#include "lib/Log.h"
#include "platform/scene/Label.h"
#include "views/DialogView.h"
#include "views/ScreenHooks.h"
#include "views/ViewStatic.h"

namespace qz {

std::shared_ptr<Tipsbox> Tipsbox::show(const std::string& text) {
    auto toast = CCBLayer::create<Tipsbox>(text);
    ViewStaticBase::centre(*toast);
    ViewStaticBase::addToRunningScene(toast, ZOrderConfig::Tipsbox);
    return toast;
}

std::int64_t Tipsbox::shortageAmount(std::int64_t code) {
    // Dropping the first digit leaves the amount: 200000350 becomes "00000350", and the loop reads
    // that as 350.
    const std::string digits = std::to_string(code).substr(1);
    std::int64_t amount = 0;
    for (char c : digits) amount = amount * 10 + (c - '0');
    return amount;
}

void Tipsbox::message(std::optional<std::int64_t> code) {
    if (!code) return;
    const std::int64_t c = *code;
    // A row of the table wins over the shortage ranges.
    if (const auto& lookup = ScreenHooks::shared().messageDisplay) {
        if (auto text = lookup(c)) {
            show(*text);
            return;
        }
    } else {
        printLog("VIEW", "the table \"message\" is not available yet: code %d is shown as it is", c);
    }
    // Silver must be tested first, because its codes also lie above the gold limit.
    if (c > kSilverShortage) {
        const auto& buy = ScreenHooks::shared().buyCoin;
        if (buy) {
            buy(shortageAmount(c), kSilverShopRow, "您的银币不足，是否购买银币包？");
        } else {
            printLog("VIEW", "the silver purchase (PropsMiss.buyCoin) is not available yet: code %d", c);
        }
        return;
    }
    if (c > kGoldShortage) {
        const std::string text =
            std::string("您的金币不足，") + fmt::format("缺少({})金币,", shortageAmount(c)) + "是否前往充值？";
        auto dialog = DialogView::confirm(text);
        dialog->one("confirm", [] {
            // The hook is read when the button is pressed, not when the dialog opens, so one
            // filled in between is still used.
            const auto& open = ScreenHooks::shared().openVipRecharge;
            if (open) {
                open();
            } else {
                printLog("VIEW", "the VIP screen (VipView) is not available yet: no recharge page");
            }
        });
        return;
    }
    show(std::to_string(c));
}

void Tipsbox::installHooks() {
    AppHooks::shared().tipsboxShow = [](const std::string& text) { show(text); };
}

Tipsbox::Tipsbox(const std::string& text) {
    loadCCB("ccb/views/Tipsbox.ccbi");
    if (auto label = getNode<platform::Label>("txt")) label->setString(text);
}

void Tipsbox::onNodeEnter() {
    // The removal is an action of the toast, started once it is on a scene (and shared).
    if (!timed_) {
        timed_ = true;
        NodeExt(*this).performWithDelay([this] { NodeExt(*this).remove(); }, kLife);
    }
    CCBView::onNodeEnter();
}

}  // namespace qz
