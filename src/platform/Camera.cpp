/*
 * Runs one camera preview at a time through the native bridge on Android and iOS, and imitates a
 * successful opening elsewhere. show stores the frame callback under a new generation number, and
 * the native callbacks capture that number and compare it before acting. Frames arrive as a
 * texture key and a number, which deliver resolves through the texture cache.
 */
#include "platform/Camera.h"

#include <vector>

#include "platform/Console.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"
#include "platform/Scheduler.h"
#include "platform/scene/TextureCache.h"

namespace platform {

namespace {

// The callbacks of the preview that runs; a new `show` or `close` replaces them, so a late report
// of an earlier preview reaches nobody.
struct Preview {
    // Raised by both show and close; a callback made under 1 is ignored once this is 2.
    int generation = 0;
    Camera::FrameCallback onFrame;
};

Preview& preview() {
    static Preview p;
    return p;
}

// An empty list, a non-number or an unknown code all count as Refused. Comparing before the cast
// keeps a fraction from being truncated into a valid code.
int readResult(const std::vector<Json>& values) {
    if (values.empty() || !values.front().is_number()) return Camera::Refused;
    const double value = values.front().get<double>();
    if (value == Camera::Opened || value == Camera::NoCamera) return static_cast<int>(value);
    return Camera::Refused;
}

}  // namespace

bool Camera::show(ResultCallback onResult, FrameCallback onFrame) {
    Preview& p = preview();
    const int generation = ++p.generation;
    p.onFrame = std::move(onFrame);
    const auto report = [generation, onResult](const std::vector<Json>& values) {
        if (preview().generation != generation || !onResult) return;
        onResult(readResult(values));
    };
    const PlatformKind kind = platformKind();
    if (kind == PlatformKind::Android || kind == PlatformKind::IPhone || kind == PlatformKind::IPad) {
        const NativeCallback frames = [generation](const std::vector<Json>& values) {
            if (preview().generation == generation) deliver(values);
        };
        NativeResult result;
        if (kind == PlatformKind::Android) {
            result = NativeBridge::shared().callStaticMethod(kAndroidClass, "show", {NativeCallback(report), frames},
                                                             kShowSignature);
        } else {
            result = NativeBridge::shared().callClassMethod(
                kIosClass, "show", {{"callback", NativeCallback(report)}, {"dataCallback", frames}});
        }
        if (!result.ok) {
            Console::shared().print("[CAMERA] show failed on " + kindName(kind));
            // A failed call is told by the return value; onResult is not called from here.
            p.onFrame = nullptr;
        }
        return result.ok;
    }
    // No camera to ask: opened a second later, and never a frame.
    p.onFrame = nullptr;
    // This goes through the same generation check, so a close or another show during the delay
    // silences it.
    Scheduler::shared().scheduleOnce([report](double) { report({Json(Opened)}); }, kDesktopDelay);
    return true;
}

void Camera::close() {
    Preview& p = preview();
    // Raised before the native call, so anything reported during or after closing is already
    // stale.
    ++p.generation;
    p.onFrame = nullptr;
    const PlatformKind kind = platformKind();
    if (kind == PlatformKind::Android) {
        if (!NativeBridge::shared().callStaticMethod(kAndroidClass, "close", {}, "()V").ok)
            Console::shared().print("[CAMERA] close failed");
    } else if (kind == PlatformKind::IPhone || kind == PlatformKind::IPad) {
        if (!NativeBridge::shared().callClassMethod(kIosClass, "close", {}).ok)
            Console::shared().print("[CAMERA] close failed");
    }
}

void Camera::deliver(const std::vector<Json>& values) {
    // A copy, because the callback may itself call show or close, which replace the stored one
    // while it runs.
    const FrameCallback onFrame = preview().onFrame;
    if (!onFrame) return;
    if (values.size() < 2 || !values[0].is_string() || !values[1].is_number()) {
        Console::shared().print("[CAMERA] a frame without its texture key and number: dropped");
        return;
    }
    const TexturePtr texture = TextureCache::shared().getTextureForKey(values[0].get<std::string>());
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        Console::shared().print("[CAMERA] a frame without a picture: dropped");
        return;
    }
    onFrame(texture, values[1].get<double>());
}

}  // namespace platform
