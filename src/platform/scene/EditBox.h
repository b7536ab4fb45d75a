#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/Color.h"
#include "platform/scene/Label.h"
#include "platform/scene/Node.h"
#include "platform/touch/EventListenerTouchOneByOne.h"

namespace platform {

enum class EditBoxEvent { Began, Changed, Ended, Return };
// "began", "changed", "ended", "return".
const char* editBoxEventName(EditBoxEvent event);

// A one-line text box. A tap gives it the focus (one box at a time has it); Return or a tap
// outside ends editing. Typed text arrives through TextInputInjector (the desktop's SdlInput
// forwards the keyboard to it). Text is kept as clean UTF-8: control characters are dropped and
// bytes that are not UTF-8 become U+FFFD. The text is never logged: it may be a code or a secret.
class EditBox : public Node {
public:
    using Handler = std::function<void(EditBox& box, EditBoxEvent event)>;
    static constexpr double kPadding = 6;
    // The focused box watches every touch from here, before any scene-graph listener.
    static constexpr int kOutsideTouchPriority = -1000;

    static std::shared_ptr<EditBox> create(const Size& size);
    EditBox();
    ~EditBox() override;
    const char* kindName() const override { return "EditBox"; }

    void setFontSize(double size);
    double getFontSize() const { return fontSize_; }
    void setFontColor(const Color3B& color);
    const Color3B& getFontColor() const { return fontColor_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceholderFontColor(const Color3B& color);

    // Cleaned, and cut to the maximum length; raises nothing.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    // In code points; 0 means no limit. A longer text is cut.
    void setMaxLength(std::size_t codePoints);
    std::size_t getMaxLength() const { return maxLength_; }

    // Began, changed, ended and return, under the error guard.
    void setEventHandler(Handler handler) { handler_ = std::move(handler); }

    // Takes the focus (ending another box's editing first) and raises began.
    void attachWithIME();
    // Gives the focus back and raises ended.
    void detachWithIME();
    bool isEditing() const;
    // The box with the focus, if any.
    static std::shared_ptr<EditBox> focused();

    // What the injector delivers to the focused box.
    void insertText(std::string_view bytes);
    // Removes the last code point.
    void deleteBackward();
    // Ends editing, then raises return.
    void sendReturn();

    // The label that shows the text, or the placeholder while the text is empty.
    const std::shared_ptr<Label>& getLabel() const { return label_; }

    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
               const Color3B& parentColor) override;

private:
    void raise(EditBoxEvent event);
    void refresh();
    bool hitTest(const Touch& touch) const;
    void release();  // drops the focus without an event
    void addTouchListener();

    std::string text_;
    std::string placeholder_;
    double fontSize_ = 20;
    Color3B fontColor_{255, 255, 255};
    Color3B placeholderColor_{160, 160, 160};
    std::size_t maxLength_ = 0;
    Handler handler_;
    std::shared_ptr<Label> label_;
    TouchListenerPtr listener_;
    TouchListenerPtr outside_;
};

}  // namespace platform
