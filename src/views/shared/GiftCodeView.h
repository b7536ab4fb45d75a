#pragma once

#include <memory>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace platform {
class EditBox;
}

namespace qz {

// The gift code box: an edit box over "code_field", redeemed with the server on confirm.
class GiftCodeView : public ViewStatic<GiftCodeView> {
    QZ_CLASS(GiftCodeView, CCBView)

    explicit GiftCodeView(const Json& options = Json::object());

    // Sends the trimmed code; a blank one is refused with a toast. Nothing while a code is on its way.
    void confirm();
    void close() { remove(); }
    const std::shared_ptr<platform::EditBox>& editBox() const { return editBox_; }

private:
    std::shared_ptr<platform::EditBox> editBox_;
    bool pending_ = false;
};

}  // namespace qz
