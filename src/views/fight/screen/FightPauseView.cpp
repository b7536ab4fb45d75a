/*
 * Loads the pause dialog's layout, refuses one that lacks a button, and turns a tap into an event
 * followed by the dialog's removal; what the events do is up to their listeners.
 */
#include "views/fight/screen/FightPauseView.h"

namespace qz {

FightPauseView::FightPauseView(const Json& options) : ViewStatic(options) {
    loadCCB("ccb/views/fight/FightPauseView.ccbi");
    for (const char* outlet : {"continue_btn", "quit_btn"}) {
        if (!getNode(outlet))
            throw Error(std::string("FightPauseView: outlet ") + outlet +
                        " missing from ccb/views/fight/FightPauseView.ccbi");
    }
    setHandler("continue_btn", [](BaseClass& self, platform::Node&) {
        auto& dialog = static_cast<FightPauseView&>(self);
        // Held because a listener or remove may drop the last outside reference while this handler
        // still uses the dialog.
        auto keep = dialog.shared_from_this();
        dialog.emit("continue");
        dialog.remove();
    });
    setHandler("quit_btn", [](BaseClass& self, platform::Node&) {
        auto& dialog = static_cast<FightPauseView&>(self);
        auto keep = dialog.shared_from_this();
        dialog.emit("quit");
        dialog.remove();
    });
}

}  // namespace qz
