#pragma once

#include <any>
#include <memory>

#include "lib/Error.h"
#include "platform/scene/Node.h"

namespace qz {

class FightView;

// The random event of a dungeon fight: hears "fight_event" (the battle screen and the event record),
// stops the march, blocks touches while the banner plays, stands the figure met on the fight layer,
// then opens the window of the event's kind; when the window ends it gives the battle screen back.
// Used through class-level operations only; one event at a time.
class DungeonEventView {
public:
    // The figure of each kind when the record names none.
    static int figureOf(int eventType);

    // Listens to "fight_event" of the application object in force, unless it does already. The
    // listener lives with that object, so after a soft restart the next load binds again.
    static void load();
    // The listener: nothing for `type` 0 or a paused screen (the event is lost for this fight).
    static void playEvent(const std::shared_ptr<FightView>& view, const Json& record);
    // Opens the current event's window (the banner's end).
    static void showEventWindow();
    // Gives the battle screen back: the figure removed, the name hidden, the pause button and the
    // fight layer shown, the march resumed.
    static void resume();

    // The open window, or null.
    static platform::NodePtr window();
    // The battle screen of the current event, or null.
    static std::shared_ptr<FightView> view();

    // The battle screen as "fight_event" carries it (a shared or raw pointer to the screen or to
    // its node); null for anything else.
    static std::shared_ptr<FightView> viewOf(const std::any& value);
};

}  // namespace qz
