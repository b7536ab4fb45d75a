/*
 * Restyles a button title, using its normal colour as the marker that picks one of two bitmap
 * fonts.
 */
#include "views/MakeButtonTitle.h"

#include <string>

#include "platform/ui/ControlButton.h"

namespace qz {

namespace {

bool blank(const std::string& text) {
    // An empty string is blank too, as the search then finds nothing.
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

}  // namespace

void MakeButtonTitle(platform::ControlButton& button) {
    using platform::ControlState;
    if (blank(button.getTitleForState(ControlState::Normal))) return;
    const platform::Color3B color = button.getTitleColorForState(ControlState::Normal);
    const char* font = nullptr;
    if (color == platform::Color3B{4, 50, 255}) font = kBlueButtonFont;
    if (color == platform::Color3B{255, 38, 0}) font = kRedButtonFont;
    if (!font) return;
    for (ControlState state : {ControlState::Normal, ControlState::Highlighted, ControlState::Disabled}) {
        button.setTitleBMFontForState(font, state);
    }
    // White replaces the marker, so a second call finds no match and returns before changing
    // anything.
    button.setTitleColorForState({255, 255, 255}, ControlState::Normal);
    button.setTitleColorForState({255, 255, 255}, ControlState::Highlighted);
    button.setTitleColorForState({130, 130, 130}, ControlState::Disabled);
}

}  // namespace qz
