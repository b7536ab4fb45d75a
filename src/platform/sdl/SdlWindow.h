#pragma once

#include <memory>
#include <string>

#include "platform/scene/Geometry.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform {

// The desktop window and its SDL renderer. SDL's video, image and font libraries start with the
// first window and stop with the last.
class SdlWindow {
public:
    struct Options {
        std::string title = "client";
        int width = 960;
        int height = 640;
        // SDL's software renderer: the same pixels on every machine (tests, Xvfb).
        bool software = false;
        bool vsync = true;
    };

    // Null, with `why` saying what failed, when there is no display or no renderer can be made.
    static std::unique_ptr<SdlWindow> open(const Options& options, std::string* why = nullptr);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // "software", "opengl", ... as SDL names its renderer backend.
    const std::string& backendName() const { return backend_; }
    // "x11", "wayland", ... as SDL names its video driver.
    const std::string& videoDriver() const { return driver_; }
    bool hasVsync() const { return vsync_; }
    // The window in screen coordinates (what mouse events use) and in output pixels.
    Size windowSize() const;
    Size outputSize() const;
    void setSize(int width, int height);

private:
    SdlWindow() = default;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string backend_;
    std::string driver_;
    bool vsync_ = false;
    bool videoStarted_ = false;
    bool fontsStarted_ = false;
    bool imagesStarted_ = false;
};

}  // namespace platform
