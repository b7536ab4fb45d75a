/*
 * Forwards each keyboard action to the EditBox that has the focus at that moment. The box is
 * looked up once per call, so the answer holds even if the action itself moves the focus.
 */
#include "platform/touch/TextInputInjector.h"

#include "platform/scene/EditBox.h"

namespace platform {

bool TextInputInjector::hasFocusedBox() {
    return EditBox::focused() != nullptr;
}

bool TextInputInjector::insertText(std::string_view bytes) {
    auto box = EditBox::focused();
    if (box) box->insertText(bytes);
    return box != nullptr;
}

bool TextInputInjector::deleteBackward() {
    auto box = EditBox::focused();
    if (box) box->deleteBackward();
    return box != nullptr;
}

bool TextInputInjector::pressReturn() {
    auto box = EditBox::focused();
    if (box) box->sendReturn();
    return box != nullptr;
}

}  // namespace platform
