/*
 * Translates SDL events into touches, text edits and app events. pump() drains the queue through
 * handle(), which lets handleEvent() act on the event and then matches SDL's text input to the
 * edit box focus. touchDown_ pairs a press with its release and background_ pairs focus loss with
 * regain, so unmatched events are dropped.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL.h>

#include "platform/ErrorGuard.h"
#include "platform/sdl/Letterbox.h"
#include "platform/touch/CustomEvents.h"
#include "platform/touch/EventDispatcher.h"

namespace platform {

SdlInput::SdlInput(EventDispatcher& dispatcher, Sizes sizes)
    : dispatcher_(dispatcher), touches_(dispatcher), sizes_(std::move(sizes)) {}

Vec2 SdlInput::toDesign(int x, int y) const {
    // These sizes stand when no callback was given; being equal, they make a fit at scale 1. The
    // letterbox is rebuilt for each event, so a resized window takes effect at once.
    Size design{960, 640}, window{960, 640};
    if (sizes_) sizes_(design, window);
    return Letterbox(design, window).toDesign({static_cast<double>(x), static_cast<double>(y)});
}

void SdlInput::enterBackground() {
    if (background_) return;
    background_ = true;
    // A press cut short by the focus going away must not stay down.
    if (touchDown_) {
        // Cleared before the cancel goes out, so the button release that may still arrive later
        // finds no touch and is ignored.
        touchDown_ = false;
        touches_.cancel();
    }
    guard("app event", [&] { dispatcher_.dispatchCustomEvent(kEventComeToBackground); });
}

void SdlInput::enterForeground() {
    if (!background_) return;
    background_ = false;
    guard("app event", [&] { dispatcher_.dispatchCustomEvent(kEventComeToForeground); });
}

void SdlInput::syncTextInput() {
    const bool wanted = TextInputInjector::hasFocusedBox();
    // SDL is called only on a change, as this runs after each event and again at each pump.
    if (wanted == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (wanted) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

bool SdlInput::handle(const SDL_Event& event) {
    const bool keepGoing = handleEvent(event);
    syncTextInput();  // a tap or a Return may have moved the focus
    return keepGoing;
}

bool SdlInput::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && !touchDown_) {
                // Marked down before the handlers run, so the state holds whatever they do. The
                // position is not tested against the bars, so a press there starts a touch too.
                touchDown_ = true;
                const Vec2 at = toDesign(event.button.x, event.button.y);
                guard("touch", [&] { touches_.down(at); });
            }
            break;
        case SDL_MOUSEMOTION:
            if (touchDown_) {
                const Vec2 at = toDesign(event.motion.x, event.motion.y);
                guard("touch", [&] { touches_.move(at); });
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && touchDown_) {
                touchDown_ = false;
                const Vec2 at = toDesign(event.button.x, event.button.y);
                guard("touch", [&] { touches_.up(at); });
            }
            break;
        case SDL_TEXTINPUT:
            guard("text input", [&] { text_.insertText(event.text.text); });
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_BACKSPACE) guard("text input", [&] { text_.deleteBackward(); });
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
                guard("text input", [&] { text_.pressReturn(); });
            }
            break;
        case SDL_KEYUP:
            // Acts on the release, since a held key repeats its key-down events and would send
            // Back many times. Backspace acts on key-down and so repeats while held.
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) {
                guard("key", [&] { dispatcher_.dispatchCustomEvent(kEventKeyBack); });
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) enterBackground();
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) enterForeground();
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            break;
        default:
            break;
    }
    return true;
}

bool SdlInput::pump() {
    // Focus may have moved since the last pump without an event, for example from code run during
    // the frame.
    syncTextInput();
    bool keepGoing = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // A stop request does not break the loop: the events behind it are still handled, and the
        // false result is kept.
        if (!handle(event)) keepGoing = false;
    }
    return keepGoing;
}

}  // namespace platform
