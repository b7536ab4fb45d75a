/*
 * Picks a platform kind at compile time and keeps it in a variable that can be replaced and later
 * restored. The naming functions and isPhone work from the kind passed in, not from the stored
 * one, so a caller passes platformKind() to ask about the current kind.
 */
#include "platform/PlatformKind.h"

namespace platform {

namespace {

// Android is tested before Linux because Android compilers define __linux__ as well. An Apple
// target gives Mac, so iPhone and iPad come into force only through setPlatformKind.
constexpr PlatformKind builtInKind() {
#if defined(__ANDROID__)
    return PlatformKind::Android;
#elif defined(__APPLE__)
    return PlatformKind::Mac;
#elif defined(_WIN32)
    return PlatformKind::Windows;
#elif defined(__linux__)
    return PlatformKind::Linux;
#else
    return PlatformKind::Unknown;
#endif
}

PlatformKind current = builtInKind();

}  // namespace

PlatformKind platformKind() {
    return current;
}
void setPlatformKind(PlatformKind kind) {
    current = kind;
}
void resetPlatformKind() {
    current = builtInKind();
}

std::string kindName(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::Windows:
            return "windows";
        case PlatformKind::Mac:
            return "mac";
        case PlatformKind::Linux:
            return "linux";
        case PlatformKind::Android:
            return "android";
        case PlatformKind::IPhone:
            return "iphone";
        case PlatformKind::IPad:
            return "ipad";
        // There is no default label, so a compiler can warn when a new kind is left out of the
        // switch.
        case PlatformKind::Unknown:
            break;
    }
    return "unknown";
}

std::string devicePlatformName(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::Windows:
            return "windows";
        case PlatformKind::Mac:
            return "mac";
        case PlatformKind::Android:
            return "android";
        case PlatformKind::IPhone:
        case PlatformKind::IPad:
            return "ios";
        case PlatformKind::Linux:
        case PlatformKind::Unknown:
            break;
    }
    return "unknown";
}

bool isPhone(PlatformKind kind) {
    return kind == PlatformKind::Android || kind == PlatformKind::IPhone || kind == PlatformKind::IPad;
}

}  // namespace platform
