#include "platform/sdl/SdlWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace platform {

namespace {

bool fail(std::string* why, const std::string& what) {
    if (why) *why = what + ": " + SDL_GetError();
    return false;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const Options& options, std::string* why) {
    // The client handles SIGINT itself (to flush its store); SDL must not turn it into a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The first click on an unfocused window is a touch like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // The software renderer writes straight into the window's X image, not through an OpenGL
    // texture SDL would otherwise put behind it.
    if (options.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail(why, "cannot start SDL video");
        return nullptr;
    }
    self->videoStarted_ = true;
    if (const char* driver = SDL_GetCurrentVideoDriver()) self->driver_ = driver;
    // Without a display SDL falls back to drivers that show nothing; that is the headless road,
    // unless SDL_VIDEODRIVER asked for one of them.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((self->driver_ == "offscreen" || self->driver_ == "dummy") && !(asked && self->driver_ == asked)) {
        if (why) *why = "SDL found only its " + self->driver_ + " video driver";
        return nullptr;
    }
    const int imageFlags = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(imageFlags) & imageFlags) != imageFlags) {
        fail(why, "cannot start SDL_image for PNG and JPEG");
        return nullptr;
    }
    self->imagesStarted_ = true;
    if (TTF_Init() != 0) {
        fail(why, "cannot start SDL_ttf");
        return nullptr;
    }
    self->fontsStarted_ = true;
    const int w = options.width > 0 ? options.width : 960;
    const int h = options.height > 0 ? options.height : 640;
    self->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!self->window_) {
        fail(why, "cannot open a window");
        return nullptr;
    }
    SDL_SetWindowMinimumSize(self->window_, 240, 160);
    if (!options.software) {
        Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        self->renderer_ = SDL_CreateRenderer(self->window_, -1, flags);
    }
    if (!self->renderer_) self->renderer_ = SDL_CreateRenderer(self->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!self->renderer_) {
        fail(why, "cannot make a renderer");
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(self->renderer_, &info) == 0) {
        self->backend_ = info.name ? info.name : "unknown";
        self->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    SDL_SetRenderDrawBlendMode(self->renderer_, SDL_BLENDMODE_BLEND);
    return self;
}

SdlWindow::~SdlWindow() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (fontsStarted_) TTF_Quit();
    if (imagesStarted_) IMG_Quit();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL frees what SDL keeps for itself.
    if (videoStarted_ && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

Size SdlWindow::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<double>(w), static_cast<double>(h)};
}

Size SdlWindow::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<double>(w), static_cast<double>(h)};
}

void SdlWindow::setSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

}  // namespace platform
