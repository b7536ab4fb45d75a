/*
 * Runs the program as a desktop client, in an SDL window or headless. run reads the options, opens
 * the devices, calls the start-up function and then loops, giving the director the time since the
 * last frame until a limit, a signal, the input or a stop request ends it. Without a display it
 * falls back to headless, and without an audio device to silence. The shared director and audio
 * engine refer to objects held here, so the scenes are reset first and close then takes the rest
 * down in a set order.
 */
#include "platform/desktop/DesktopApp.h"

#include <charconv>
#include <cmath>
#include <csignal>
#include <string_view>

#include "platform/AudioEngine.h"
#include "platform/Console.h"
#include "platform/ErrorGuard.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "platform/sdl/FontLocator.h"
#include "platform/sdl/SdlAudioEngine.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"

namespace platform {

namespace {

// Written by the handler and read by the loop; volatile sig_atomic_t is a type that a handler may
// set.
volatile std::sig_atomic_t gSignalled = 0;

// Sets a flag and nothing else, since few calls are allowed inside a signal handler.
extern "C" void onStopSignal(int) {
    gSignalled = 1;
}

// Installs the stop handlers for as long as it lives, then puts the earlier ones back.
class StopSignals {
public:
    StopSignals() {
        // A signal left from an earlier loop must not end this one.
        gSignalled = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInt_);
        sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &previousInt_, nullptr);
        sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    // A copy would put the earlier handlers back a second time.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

bool wholeNumber(std::string_view text, std::int64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end test refuses "12x", where from_chars stops at the x. "-1" parses but is refused too,
    // as a negative count means no limit.
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool parseSeconds(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        // stod takes "inf" and "nan", which isfinite turns away; text with no number at all makes
        // it throw.
        return used == text.size() && std::isfinite(out) && out >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Arguments it does not know are passed over without an error. On a failure, out keeps what was
// set up to then.
bool DesktopApp::Options::parse(int argc, const char* const* argv, Options& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        const bool hasValue = i + 1 < argc && argv[i + 1];
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--software") {
            out.software = true;
        } else if (arg == "--frames") {
            if (!hasValue || !wholeNumber(argv[i + 1], out.frames))
                return fail("--frames needs a whole number of frames");
            // Steps over the value, so that it is not read as an option itself.
            ++i;
        } else if (arg == "--seconds") {
            if (!hasValue || !parseSeconds(argv[i + 1], out.seconds))
                return fail("--seconds needs a number of seconds");
            ++i;
        } else if (arg == "--font") {
            if (!hasValue || !*argv[i + 1]) return fail("--font needs the path of a font file");
            out.font = argv[++i];
        }
    }
    return true;
}

// Returns 2 for bad options and 0 otherwise, even when the start-up failed.
int DesktopApp::run(int argc, char** argv, const StartUp& startUp) {
    Options options;
    std::string error;
    if (!Options::parse(argc, argv, options, &error)) {
        Console::shared().print("[ERR] client: " + error);
        return 2;
    }
    DesktopApp app(options);
    app.open();
    bool more = true;
    if (startUp && !guard("start-up", [&] { more = startUp(); })) more = false;
    const bool unlimited = options.frames < 0 && options.seconds < 0;
    // The loop is skipped only for a headless client without a limit, which could go on with
    // nothing to do. With --frames 10 the ten frames still run after a failed start-up.
    if (!more && !app.isWindowed() && unlimited) {
        Console::shared().print("[INFO] client: nothing to run after the start-up; a headless client stops here");
    } else {
        app.loop();
    }
    // The scenes end here, while everything their nodes release on the way out still lives; left to
    // the director's own destruction at exit, they would go after statics made later than it.
    guard("shut-down", [] { Director::shared().reset(); });
    app.close();
    Console::shared().print("[INFO] client stopped");
    return 0;
}

// Without a pacer the app uses its own steady_; one passed in has to live for as long as the loop
// uses it.
DesktopApp::DesktopApp(Options options, FramePacer* pacer)
    : options_(std::move(options)), pacer_(pacer ? pacer : &steady_) {}

DesktopApp::~DesktopApp() {
    close();
}

void DesktopApp::open() {
    // run and loop both call open, so a second call does nothing. The flag is set before the
    // window is tried, so a failed window is not tried again.
    if (opened_) return;
    opened_ = true;
    Console& console = Console::shared();
    if (options_.headless) {
        console.print("[INFO] client starting headless (--headless): null renderer, silent audio");
        return;
    }
    SdlWindow::Options windowOptions;
    windowOptions.width = options_.width;
    windowOptions.height = options_.height;
    windowOptions.software = options_.software;
    std::string why;
    window_ = SdlWindow::open(windowOptions, &why);
    if (!window_) {
        console.print("[WARN] client: no display (" + why + "); running headless: null renderer, silent audio");
        return;
    }
    const FontLocator::Found font = FontLocator::locate(options_.font);
    fontPath_ = font.path;
    // Comes after the font search, because a new renderer is given fontPath_.
    ensureRenderer();
    Director& director = Director::shared();
    input_ = std::make_unique<SdlInput>(director.eventDispatcher(), [this](Size& design, Size& window) {
        design = Director::shared().getWinSize();
        window = window_->windowSize();
    });
    audio_ = SdlAudioEngine::open(&why);
    if (audio_) {
        AudioEngine::setShared(audio_.get());
    } else {
        console.print("[WARN] client: no audio device (" + why + "); audio is silent");
    }
    const Size size = window_->windowSize();
    console.print("[INFO] client starting in a window (" + window_->videoDriver() +
                  "): " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + ", renderer " +
                  window_->backendName() + (window_->hasVsync() ? " with vsync" : " without vsync") + ", font " +
                  (font.path.empty() ? std::string("none") : font.path + " (" + font.how + ")") + ", audio " +
                  (audio_ ? "SDL_mixer" : "silent"));
}

SdlRenderer* DesktopApp::renderer() const {
    if (!window_) return nullptr;
    // Gives null for a renderer of another kind, which is how ensureRenderer sees that it has to
    // set one.
    return dynamic_cast<SdlRenderer*>(&Director::shared().renderer());
}

// The director may have gone back to the null renderer (its reset does, for the soft restart):
// the window then gets a fresh renderer of its own.
void DesktopApp::ensureRenderer() {
    if (!window_ || renderer()) return;
    Director::shared().setRenderer(std::make_unique<SdlRenderer>(window_->renderer(), fontPath_));
}

std::int64_t DesktopApp::loop() {
    open();
    StopSignals signals;
    Director& director = Director::shared();
    const double start = pacer_->now();
    double last = start;
    double next = start;
    std::int64_t frames = 0;
    stopRequested_ = false;
    while (!stopRequested_ && !gSignalled) {
        // Both limits are tested before the frame, so a limit of 0 runs none.
        if (options_.frames >= 0 && frames >= options_.frames) break;
        if (options_.seconds >= 0 && pacer_->now() - start >= options_.seconds) break;
        if (input_ && !input_->pump()) break;
        ensureRenderer();
        const double now = pacer_->now();
        director.mainLoop(now - last);
        last = now;
        ++frames;
        // A late frame starts the next period from now instead of rushing to catch up.
        next = std::max(next + kFrameSeconds, pacer_->now());
        pacer_->waitUntil(next);
    }
    if (gSignalled) Console::shared().print("[INFO] client: stopped by a signal");
    if (UserDefault::hasShared()) UserDefault::shared().flush();
    return frames;
}

// The destructor calls this again after run has; by then the pointers are empty and nothing
// happens. opened_ stays set, so a closed app does not open again.
void DesktopApp::close() {
    if (audio_) {
        // Another engine may have been set since, and that one is left alone. Ours is unhooked
        // before it is destroyed, so the shared engine does not point to a dead object.
        if (&AudioEngine::shared() == audio_.get()) AudioEngine::setShared(nullptr);
        audio_->end();
        audio_.reset();
    }
    // Its size callback reads window_, so the input goes before the window.
    input_.reset();
    // The renderer's textures go before the window's renderer does.
    if (renderer()) Director::shared().setRenderer(nullptr);
    window_.reset();
}

}  // namespace platform
