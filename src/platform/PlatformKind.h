#pragma once

#include <string>

namespace platform {

// What the client runs on. The desktop kinds are the development build; the phone kinds reach the
// native shell through the native bridge.
enum class PlatformKind { Windows, Mac, Linux, Android, IPhone, IPad, Unknown };

// The kind in force: the one this binary was built for unless a test (or a phone shell) set another.
PlatformKind platformKind();
// Sets the kind in force; reset to the built-in one with resetPlatformKind().
void setPlatformKind(PlatformKind kind);
void resetPlatformKind();

// "windows", "mac", "linux", "android", "iphone", "ipad", "unknown": the kind itself, for logs.
std::string kindName(PlatformKind kind);
// The device's platform text the client compares and reports: iPhone and iPad are both "ios", and
// a kind outside "windows", "mac", "android", "ios" is "unknown".
std::string devicePlatformName(PlatformKind kind);

// Android, iPhone or iPad: the builds with a native shell, a channel SDK and the hot update.
bool isPhone(PlatformKind kind);

}  // namespace platform
