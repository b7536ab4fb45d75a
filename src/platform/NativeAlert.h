#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The platform's alert dialog: a title, a text and buttons, and a listener told which button was
// pressed (by index). This one is the headless form the desktop build and the tests use: it logs
// the alert and, on the next frame, answers with the chosen button. A windowed build puts a real
// dialog in its place.
class NativeAlert {
public:
    using Listener = std::function<void(int buttonIndex)>;
    struct Shown {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };

    virtual ~NativeAlert() = default;

    // Shows the alert; at least one button is shown ("" when none is given).
    virtual void show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                      Listener listener = {});

    // The button the headless alert presses (0 unless set); nullopt leaves every alert open.
    void setAnswer(std::optional<int> buttonIndex) { answer_ = buttonIndex; }
    const std::vector<Shown>& shown() const { return shown_; }

    // The alert in force; the caller keeps one it installs alive, nullptr goes back to the headless one.
    static NativeAlert& shared();
    static void setShared(NativeAlert* alert);

private:
    std::optional<int> answer_ = 0;
    std::vector<Shown> shown_;
};

}  // namespace platform
