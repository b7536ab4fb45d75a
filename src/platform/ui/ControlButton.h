#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Color.h"
#include "platform/scene/Label.h"
#include "platform/scene/Node.h"
#include "platform/scene/Scale9Sprite.h"
#include "platform/touch/EventListenerTouchOneByOne.h"

namespace platform {

enum class ControlState { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 3 };

// A push button: a nine-slice background and a title (text, colour, bitmap font) per state, and a
// touch-up-inside handler. A disabled or hidden button claims no touch. The state shown is disabled,
// else highlighted (pressed), else selected, else normal.
class ControlButton : public Node {
public:
    using TouchHandler = std::function<void(ControlButton& button)>;

    static std::shared_ptr<ControlButton> create();
    const char* kindName() const override { return "ControlButton"; }

    // A state without a title, colour or font of its own shows the normal state's.
    void setTitleForState(const std::string& title, ControlState state);
    const std::string& getTitleForState(ControlState state) const;
    void setTitleColorForState(const Color3B& color, ControlState state);
    const Color3B& getTitleColorForState(ControlState state) const;
    void setTitleBMFontForState(const std::string& fntFile, ControlState state);
    const std::string& getTitleBMFontForState(ControlState state) const;

    // The nine-slice background of a state; a state without one of its own shows the normal
    // state's. The button's size is the preferred size once one is set, else the title's.
    void setBackgroundForState(const std::string& file, ControlState state, const Rect& capInsets = {});
    // The state's own background (null when it has none).
    const std::shared_ptr<Scale9Sprite>& getBackgroundForState(ControlState state) const;
    // The background shown now (null when the button has none for the state).
    std::shared_ptr<Scale9Sprite> getBackground() const;
    void setPreferredSize(const Size& size);

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isHighlighted() const { return highlighted_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    ControlState getState() const;

    // Called when a touch that began on the button ends on it. Setting one replaces the earlier.
    void setTouchUpInsideHandler(TouchHandler handler) { touchUpInside_ = std::move(handler); }
    bool hasTouchUpInsideHandler() const { return static_cast<bool>(touchUpInside_); }
    // What a touch up inside does (the handler, when enabled).
    void sendTouchUpInside();

    // The label that shows the current state's title.
    const std::shared_ptr<Label>& getTitleLabel() const { return titleLabel_; }

    void onEnter() override;
    void cleanup() override;

private:
    struct StateLook {
        std::string title;
        Color3B color;
        std::string font;
        bool hasTitle = false;
        bool hasColor = false;
        bool hasFont = false;
    };
    const StateLook& look(ControlState state) const { return looks_[static_cast<int>(state)]; }
    StateLook& look(ControlState state) { return looks_[static_cast<int>(state)]; }
    void refresh();
    bool hitTest(const Touch& touch) const;

    static constexpr std::size_t kStates = 4;

    std::array<StateLook, kStates> looks_;
    std::array<std::shared_ptr<Scale9Sprite>, kStates> backgrounds_;
    std::shared_ptr<Label> titleLabel_;
    Size preferredSize_;
    bool hasPreferredSize_ = false;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    TouchHandler touchUpInside_;
    TouchListenerPtr listener_;
};

}  // namespace platform
