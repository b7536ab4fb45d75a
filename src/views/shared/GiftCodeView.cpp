/*
 * Takes a gift code from the player and redeems it through the session. The constructor lays an
 * edit box over a node of the layout, and confirm sends what was typed there. The flag pending_
 * goes up before the request and down in its reply, so one box has at most one code under way. A
 * reply without an error leads to the award box and closes this one.
 */
#include "views/shared/GiftCodeView.h"

#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Session.h"
#include "platform/scene/EditBox.h"
#include "views/shared/GetAwardBox.h"

namespace qz {

namespace {

std::string withoutBlanks(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    // Blanks inside the code stay: in " AB C " the first kept index is 1 and the last 4, so "AB C"
    // remains.
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

GiftCodeView::GiftCodeView(const Json& options) : ViewStatic(options) {
    loadCCB("ccb/views/GiftCodeView.ccbi");
    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) { static_cast<GiftCodeView&>(self).confirm(); });
    setHandler("cancel_btn", [](BaseClass& self, platform::Node&) { static_cast<GiftCodeView&>(self).close(); });
    const auto field = getNode("code_field");
    if (!field || !field->getParent()) return;
    const auto size = field->getContentSize();
    editBox_ = platform::EditBox::create(size);
    editBox_->setAnchorPoint({0.5, 0.5});
    const auto& anchor = field->getAnchorPoint();
    const auto& at = field->getPosition();
    // The field's position is that of its anchor point, so the centre is worked out from it: an
    // anchor of (0, 0) and a width of 200 move the edit box 100 to the right.
    editBox_->setPosition({at.x + (0.5 - anchor.x) * size.width, at.y + (0.5 - anchor.y) * size.height});
    editBox_->setFontSize(20);
    editBox_->setFontColor({74, 48, 37});
    editBox_->setPlaceHolder("请输入礼品码");
    field->getParent()->addChild(editBox_);
}

void GiftCodeView::confirm() {
    if (pending_ || !editBox_) return;
    const std::string code = withoutBlanks(editBox_->getText());
    if (code.empty()) {
        app().showMsg("礼品码不能为空。");
        return;
    }
    Session* session = Session::current();
    if (!session) {
        printLog("GIFT", "no session: the gift code is not sent");
        return;
    }
    pending_ = true;
    // The reply may arrive after the box is gone. The weak pointer does not keep it alive, and the
    // award is still shown without it.
    const std::weak_ptr<GiftCodeView> weak = std::static_pointer_cast<GiftCodeView>(shared_from_this());
    session->send("VIP.useGiftCode", Json{{"giftCode", code}}, [weak](const Json& error, const Json& reply) {
        const auto view = weak.lock();
        if (view) view->pending_ = false;
        if (error != Json(false)) return;  // the session has shown the code; the text stays as typed
        // The code is redeemed now, so the box closes even when the award cannot be shown.
        const auto award = reply.find("award");
        if (award == reply.end() || !award->is_string() || !GetAwardBox::OpenWithAwardsString(*award)) {
            printLog("ERR", "the gift code's award cannot be read: no reward is shown");
        }
        if (view) view->close();
    });
}

}  // namespace qz
