#pragma once

namespace platform {
class ControlButton;
}

namespace qz {

inline constexpr const char* kBlueButtonFont = "res/font/blue_button_font.fnt";
inline constexpr const char* kRedButtonFont = "res/font/red_button_font.fnt";

// The house style of a button title: a non-blank title whose normal colour is the blue (4, 50, 255)
// or red (255, 38, 0) marker gets that colour's bitmap font in every state, white for normal and
// highlighted and grey for disabled. Any other button is left as it is.
void MakeButtonTitle(platform::ControlButton& button);

}  // namespace qz
