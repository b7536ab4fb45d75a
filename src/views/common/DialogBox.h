#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Geometry.h"
#include "platform/scene/RichText.h"
#include "views/CCBView.h"

namespace qz {

// The speech bubble of the story dialogues and the tutorial fight: the speaker's name and icon
// and the wrapped line. "style_1" puts the speaker on the left, any other style on the right
// (its icon mirrored, the text right-aligned). The bubble grows upwards to hold a long line.
class DialogBox : public CCBView {
    QZ_CLASS(DialogBox, CCBView)

    static constexpr const char* kLayout = "ccb/common/DialogBox.ccbi";
    static constexpr int kLineWidth = 19;  // characters per line
    static constexpr double kFontSize = 22;

    // Options: `dialogue`, `name`, and `icon` with the other TreasureBox fields (`quality`, ...).
    explicit DialogBox(const Json& options = Json::object(), const std::string& style = "");

    // Breaks the dialogue into lines of at most 19 visible characters without cutting a colour run
    // (`<color value=...>..</color>`): a run that would cross the end of a line starts the next
    // one, and a run longer than a line is a line of its own.
    static std::string wrapDialogue(const std::string& dialogue);

    void moveBy(double duration, const platform::Vec2& offset, std::function<void()> done = {});
    // Fades the bubble out while it moves by the offset over duration + 0.1 s.
    void fadeOut(double duration, const platform::Vec2& offset, std::function<void()> done = {});

    std::string style;
    platform::RichTextPtr content;
};

}  // namespace qz
