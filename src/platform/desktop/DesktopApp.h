#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/FramePacer.h"

namespace platform {

class AudioEngine;
class SdlAudioEngine;
class SdlInput;
class SdlRenderer;
class SdlWindow;

// The desktop client's frame loop: a window with the SDL renderer, mouse and keyboard input and
// SDL_mixer audio when a display can be opened, else the null renderer and silent audio (and the
// log says which). Frames are capped at 60 a second with the real elapsed time fed to the
// director; closing the window or SIGINT (SIGTERM too) ends the loop, and the key-value store is
// flushed on the way out.
class DesktopApp {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    struct Options {
        bool headless = false;     // --headless
        std::int64_t frames = -1;  // --frames N: stop after N frames (-1: no limit)
        double seconds = -1;       // --seconds S: stop after S seconds (-1: no limit)
        bool software = false;     // --software: SDL's software renderer
        std::string font;          // --font PATH: the TTF of system-font labels
        int width = 960;           // the window's first size
        int height = 640;

        // Unknown arguments are left alone (they belong to others); a bad value of a known one
        // sets `error` and gives false.
        static bool parse(int argc, const char* const* argv, Options& out, std::string* error);
    };
    // Runs once before the loop; false when the client has nothing to run after it (a headless
    // client with no frame or time limit then stops instead of idling for ever).
    using StartUp = std::function<bool()>;

    // What main calls: parse, open, run `startUp` once, loop, close. The exit code: 0 after a clean
    // stop, 2 for bad arguments.
    static int run(int argc, char** argv, const StartUp& startUp = {});

    // `pacer` null uses the steady clock; a given one must outlive the app.
    explicit DesktopApp(Options options, FramePacer* pacer = nullptr);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Picks the window or the headless road and installs the renderer and the audio engine.
    void open();
    // Runs frames until a limit, the window's close, SIGINT/SIGTERM or requestStop(); returns the
    // number of frames run. Flushes the key-value store at the end.
    std::int64_t loop();
    // Uninstalls and frees the window, renderer and audio (also done by the destructor).
    void close();
    void requestStop() { stopRequested_ = true; }

    bool isWindowed() const { return window_ != nullptr; }
    bool hasAudio() const { return audio_ != nullptr; }
    SdlWindow* window() const { return window_.get(); }
    SdlInput* input() const { return input_.get(); }
    // The window's renderer as the director holds it now (null headless).
    SdlRenderer* renderer() const;
    const Options& options() const { return options_; }

private:
    void ensureRenderer();

    Options options_;
    SteadyPacer steady_;
    FramePacer* pacer_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<SdlInput> input_;
    std::unique_ptr<SdlAudioEngine> audio_;
    std::string fontPath_;
    bool stopRequested_ = false;
    bool opened_ = false;
};

}  // namespace platform
