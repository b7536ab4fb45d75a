#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Label.h"
#include "platform/scene/Node.h"

namespace qz {

// The hot update's own two-button dialog: it runs before the screen framework is loaded, so it is
// built from plain scene nodes. OK closes it and runs the OK action; Cancel closes it and ends the
// app. Both buttons grow a little while pressed.
class UpdateDialog : public platform::Node {
public:
    static constexpr int kZOrder = 999;
    static constexpr double kWidth = 554;
    static constexpr double kHeight = 375;
    static constexpr double kPressedScale = 1.1;

    // Puts a dialog on the running scene (or on `scene` when given); null, with a log line, when
    // there is no scene to put it on.
    static std::shared_ptr<UpdateDialog> show(const std::string& text, std::function<void()> onOk,
                                              platform::Node* scene = nullptr);
    static std::shared_ptr<UpdateDialog> create(const std::string& text, std::function<void()> onOk);

    UpdateDialog();
    const char* kindName() const override { return "UpdateDialog"; }

    const std::string& text() const { return label_->getString(); }
    platform::Label& label() { return *label_; }
    platform::Node& okButton() { return *ok_; }
    platform::Node& cancelButton() { return *cancel_; }

    // What the buttons do.
    void confirm();
    void dismiss();

private:
    void build(const std::string& text, std::function<void()> onOk);
    platform::NodePtr makeButton(const std::string& image, const std::string& title, const std::string& font, double x,
                                 double y, std::function<void()> action);

    std::shared_ptr<platform::Label> label_;
    platform::NodePtr ok_;
    platform::NodePtr cancel_;
    std::function<void()> onOk_;
    bool closed_ = false;
};

}  // namespace qz
