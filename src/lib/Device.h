#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Error.h"

// The device facts every screen may read: the platform kind and the default system font, taken
// once when the framework loads, and the native alert.
namespace qz::device {

// Takes the facts from the platform kind in force. Reading a fact before load() loads first.
void load();

// "windows", "mac", "android", "ios" (iPhone and iPad alike), "winrt", "wp8" or "unknown".
const std::string& platform();
// The default system font of the platform kind.
const std::string& font_name();

// The system font of a platform text: "Helvetica-Bold" on "mac", "SimHei" on "windows",
// "STHeitiSC-Medium" on "ios", "sans" on "android", "SimHei" on any other.
std::string fontNameFor(std::string_view platform);

// What the alert hands its listener: on "android" the native answer (a record whose `buttonIndex`
// is a number), elsewhere whatever the platform's alert reports.
using AlertListener = std::function<void(const Json& answer)>;

// The native class of the Android shell that shows the alert.
inline constexpr const char* kAndroidAlertClass = "org/qz/client/NativeAlert";
inline constexpr const char* kAndroidAlertMethod = "showAlert";

// Shows the native alert. `buttons` is a list of titles, or any other value taken as one title;
// each title is shown in its text form (the number 1 as "1").
void showAlert(const std::string& title, const std::string& message, const Json& buttons, AlertListener listener = {});

// The titles of a buttons argument, in their text form (what showAlert shows).
std::vector<std::string> buttonTitles(const Json& buttons);

}  // namespace qz::device
