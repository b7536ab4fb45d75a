#pragma once

#include <string_view>

namespace platform {

// Plays keyboard input into the focused EditBox, as the player would type it: text (any bytes;
// the box cleans them), Backspace and Return. Each call answers false when no box has the focus.
class TextInputInjector {
public:
    bool insertText(std::string_view bytes);
    bool deleteBackward();
    bool pressReturn();
    static bool hasFocusedBox();
};

}  // namespace platform
