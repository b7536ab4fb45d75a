/*
 * Builds the one-button and two-button message popups. Both openers hand their text and button
 * choice to createWithMask as options, and the constructor reads them back from the view's fields
 * to fill the label and pick the layout sequence.
 */
#include "views/DialogView.h"

#include "platform/scene/Label.h"

namespace qz {

std::shared_ptr<DialogView> DialogView::open(const std::string& text, bool twoButtons, int zOrder) {
    // Only the buttons close a dialog: mask taps are ignored.
    return createWithMask(Json{{"two_btn", twoButtons}, {"txt", text}}, zOrder, "close", 0, "MoveInMoveOut");
}

std::shared_ptr<DialogView> DialogView::alert(const std::string& text, int zOrder) {
    return open(text, false, zOrder);
}

std::shared_ptr<DialogView> DialogView::confirm(const std::string& text, int zOrder) {
    return open(text, true, zOrder);
}

DialogView::DialogView(const Json& options) : ViewStatic(options) {
    loadCCB("ccb/views/DialogView.ccbi");
    setHandler("cancel_btn", [](BaseClass& self, platform::Node&) {
        auto& dialog = static_cast<DialogView&>(self);
        // The event goes out before close, so listeners run before this handler starts the
        // removal.
        dialog.emit("cancel");
        dialog.close();
    });
    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) {
        auto& dialog = static_cast<DialogView&>(self);
        dialog.emit("confirm");
        dialog.close();
    });
    const Json& f = fields();
    // A missing or non-string `txt` gives an empty label instead of a throw from get; `two_btn`
    // falls back to one button likewise.
    const std::string text = f.contains("txt") && f["txt"].is_string() ? f["txt"].get<std::string>() : "";
    if (auto label = getNode<platform::Label>("txt")) label->setString(text);
    const bool two = f.contains("two_btn") && f["two_btn"].is_boolean() && f["two_btn"].get<bool>();
    runAnimation(two ? "two" : "one");
}

}  // namespace qz
