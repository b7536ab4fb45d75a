#pragma once

#include <functional>

#include "platform/scene/Geometry.h"
#include "platform/touch/TextInputInjector.h"
#include "platform/touch/TouchInjector.h"

union SDL_Event;

namespace platform {

class EventDispatcher;

// Turns the window's events into the client's: the left mouse button is the single touch (down,
// drag, up) in design space through the letterbox, Escape (and the Back key of a keyboard that
// has one) is the Back key, focus loss and regain are the background and foreground events, and
// closing the window asks the frame loop to stop. While an edit box has the focus (and only then)
// SDL text input is on: typed text, Backspace and Return go to that box.
class SdlInput {
public:
    // What the letterbox is fitted to, asked at each event: the design size and the window in
    // the coordinates mouse events use.
    using Sizes = std::function<void(Size& design, Size& window)>;

    SdlInput(EventDispatcher& dispatcher, Sizes sizes);

    // Handles one event; false when it asks the loop to stop (the window was closed).
    bool handle(const SDL_Event& event);
    // Handles every waiting event; false once one asked to stop.
    bool pump();

    bool isTouchDown() const { return touchDown_; }
    bool isInBackground() const { return background_; }

private:
    Vec2 toDesign(int x, int y) const;
    // Text input on exactly while a box has the focus.
    static void syncTextInput();
    bool handleEvent(const SDL_Event& event);
    void enterBackground();
    void enterForeground();

    EventDispatcher& dispatcher_;
    TouchInjector touches_;
    TextInputInjector text_;
    Sizes sizes_;
    bool touchDown_ = false;
    bool background_ = false;
};

}  // namespace platform
