/*
 * Switches the motion sensor on and off through the native bridge and turns its reports into lists
 * of doubles. Both switches ask for a gyroscope first, then choose the Android or iOS call by
 * platform kind. A bridge call that fails when switching is printed to the console, and the caller
 * is not told.
 */
#include "platform/MotionUtil.h"

#include <algorithm>
#include <string>

#include "platform/Console.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"

namespace platform {

namespace {

bool isIos(PlatformKind kind) {
    return kind == PlatformKind::IPhone || kind == PlatformKind::IPad;
}

// "1.5,-2,0.25" as its numbers; a part that is no number is left out.
std::vector<double> numbersOf(const std::string& text) {
    std::vector<double> out;
    std::size_t start = 0;
    // The bound includes the text's length, so an empty text or the part after a last comma is
    // still tried; stod throws on it and it is dropped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, end - start);
        try {
            std::size_t used = 0;
            const double value = std::stod(part, &used);
            // stod stops at the first character it cannot use: "1.5x" uses 3 of 4 characters, so
            // it is left out.
            if (used == part.size()) out.push_back(value);
        } catch (const std::exception&) {
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

bool MotionUtil::haveGyroscope() {
    const PlatformKind kind = platformKind();
    if (isIos(kind)) return true;
    if (kind != PlatformKind::Android) return false;
    const NativeResult result = NativeBridge::shared().callStaticMethod(kAndroidClass, "haveGyroscope", {}, "()Z");
    // The type is tested first because get<bool> throws on a value of another type.
    return result.ok && result.value.is_boolean() && result.value.get<bool>();
}

void MotionUtil::enabled(Report report) {
    if (!haveGyroscope()) return;
    const NativeCallback callback = [report](const std::vector<Json>& values) {
        if (!report) return;
        std::vector<double> numbers;
        for (const Json& value : values) {
            // Numbers and strings are flattened in order: 1 and "2,3" reach the report as 1, 2, 3.
            if (value.is_number()) {
                numbers.push_back(value.get<double>());
            } else if (value.is_string()) {
                for (double n : numbersOf(value.get<std::string>())) numbers.push_back(n);
            }
        }
        report(numbers);
    };
    // Past the gyroscope check the kind is Android or iOS, so not Android means iOS here.
    const PlatformKind kind = platformKind();
    const NativeResult result =
        kind == PlatformKind::Android
            ? NativeBridge::shared().callStaticMethod(kAndroidClass, "enabled", {callback}, "(I)V")
            : NativeBridge::shared().callClassMethod(kIosClass, "enabled", {{"callback", callback}});
    if (!result.ok) Console::shared().print("[MOTION] enabled failed");
}

void MotionUtil::disable() {
    if (!haveGyroscope()) return;
    const NativeResult result = platformKind() == PlatformKind::Android
                                    ? NativeBridge::shared().callStaticMethod(kAndroidClass, "disable", {}, "()V")
                                    : NativeBridge::shared().callClassMethod(kIosClass, "disable", {});
    if (!result.ok) Console::shared().print("[MOTION] disable failed");
}

}  // namespace platform
