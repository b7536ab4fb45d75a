/*
 * Logs an alert and records it, then passes the preset button index to the listener through the
 * Scheduler. With no preset answer or no listener it stops after recording. Callers reach the
 * current alert through shared(), which is the headless one unless setShared installed another.
 */
#include "platform/NativeAlert.h"

#include "platform/Console.h"
#include "platform/Scheduler.h"

namespace platform {

void NativeAlert::show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                       Listener listener) {
    if (buttons.empty()) buttons.emplace_back();
    std::string line = "[ALERT] " + title + ": " + message + " [";
    for (std::size_t i = 0; i < buttons.size(); ++i) line += (i ? " | " : "") + buttons[i];
    Console::shared().print(line + "]");
    shown_.push_back({title, message, std::move(buttons)});
    if (!answer_ || !listener) return;
    // Pressed on the next frame, as a person would: never inside the caller's own call.
    const int index = *answer_;
    // The index was copied beforehand, so a later setAnswer does not change a press already
    // queued.
    Scheduler::shared().scheduleOnce([listener = std::move(listener), index](double) { listener(index); }, 0);
}

namespace {
NativeAlert headlessAlert;
NativeAlert* current = &headlessAlert;
}  // namespace

NativeAlert& NativeAlert::shared() {
    return *current;
}

void NativeAlert::setShared(NativeAlert* alert) {
    current = alert ? alert : &headlessAlert;
}

}  // namespace platform
