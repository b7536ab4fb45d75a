#pragma once

#include <functional>

#include "views/ViewStatic.h"

namespace qz {

// The event banner: two halves sweep across the window while the kind's word grows, holds and
// fades. Option `event_type` (1 to 5) picks the word.
class EventTip : public ViewStatic<EventTip> {
    QZ_CLASS(EventTip, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeonEvent/EventTip.ccbi";
    // From the start to the callback.
    static constexpr double kDuration = 3.3;

    // The word outlet of each kind ("" for none).
    static const char* wordOf(int eventType);

    explicit EventTip(const Json& options = Json::object());

    // Plays the banner; `done` runs when the halves have left (kDuration later).
    void playAnimate(std::function<void()> done);
};

}  // namespace qz
