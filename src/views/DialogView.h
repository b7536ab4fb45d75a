#pragma once

#include <memory>
#include <string>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The alert (one button) and the confirmation (two buttons), as masked popups that slide in from
// the top. Callers bind "confirm" and "cancel" on the returned dialog.
class DialogView : public ViewStatic<DialogView> {
    QZ_CLASS(DialogView, CCBView)

    static std::shared_ptr<DialogView> alert(const std::string& text, int zOrder = ZOrderConfig::Mask);
    static std::shared_ptr<DialogView> confirm(const std::string& text, int zOrder = ZOrderConfig::Mask);

    // Options: `two_btn` (false), `txt` ("").
    explicit DialogView(const Json& options = Json::object());

    // The opener's close (animated for a masked popup).
    void close() { remove(); }

private:
    static std::shared_ptr<DialogView> open(const std::string& text, bool twoButtons, int zOrder);
};

}  // namespace qz
