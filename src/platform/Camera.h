#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/scene/Texture.h"

namespace platform {

// The phone camera's preview, through the native bridge: Android's CameraAndroid "show" "(II)V"
// (the two callbacks) and "close", iOS's CameraIOS "show" {callback, dataCallback} and "close".
// `show` reports once: 0 opened, 1 no camera, 2 not opened (any other report reads as 2); while
// the preview runs every frame comes as the key of a texture the native side put into the texture
// cache and a number. Every other kind (the desktop builds, Linux among them) reports 0 one second
// later on a global one-shot and delivers no frames.
class Camera {
public:
    static constexpr const char* kAndroidClass = "com/drolm/camera/CameraAndroid";
    static constexpr const char* kIosClass = "CameraIOS";
    static constexpr const char* kShowSignature = "(II)V";
    static constexpr double kDesktopDelay = 1;

    static constexpr int Opened = 0;
    static constexpr int NoCamera = 1;
    static constexpr int Refused = 2;

    using ResultCallback = std::function<void(int result)>;
    // The texture stays alive for as long as a holder keeps the handle, cache purges or not.
    using FrameCallback = std::function<void(const TexturePtr& texture, double number)>;

    // True when the call could be made; false (logged) when the bridge refused it.
    static bool show(ResultCallback onResult, FrameCallback onFrame);
    // Stops the preview; frames that still come are dropped.
    static void close();

    // What a native frame carries, read as the camera hands it on: the texture cache's key and the
    // number. A key the cache lacks, a texture of size 0 or a value of another shape is dropped.
    static void deliver(const std::vector<Json>& values);
};

}  // namespace platform
