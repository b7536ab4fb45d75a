/*
 * Builds the defeat dialog from its layout, checks the outlets it depends on, fills the strength
 * stars and wires the buttons. Taps on the shortcuts and buttons end in choose, which emits an
 * event for the opener, removes the dialog and may then trigger an app event.
 */
#include "views/fight/FightLose.h"

#include <string>

#include "lib/App.h"
#include "lib/Music.h"
#include "lib/NodeExt.h"
#include "views/common/StarRating.h"
#include "views/fight/StrengthStars.h"

namespace qz {

FightLose::FightLose(const Json& options) : ViewStatic(options) {
    StarRating::registerClass();  // the layout embeds the ratings
    loadCCB(kLayout);
    // Checked up front so that a layout lacking an outlet fails with its name, before the code
    // below dereferences the lookup.
    for (const char* outlet : {"guard_sp", "equip_sp", "destiny_sp", "treasure_sp", "confirm_btn", "again_btn"})
        if (!getNode(outlet)) throw Error(std::string("FightLose: outlet ") + outlet + " missing from " + kLayout);
    for (int i = 1; i <= 4; ++i)
        if (!getNode<StarRating>("stars" + std::to_string(i)))
            throw Error("FightLose: outlet stars" + std::to_string(i) + " missing from " + std::string(kLayout));

    // Each shortcut closes the dialog first, so the opener leaves the fight before the screen opens.
    const std::pair<const char*, const char*> shortcuts[] = {{"guard_sp", "viewGuards"},
                                                             {"equip_sp", "viewEquips"},
                                                             {"destiny_sp", "viewDestiny"},
                                                             {"treasure_sp", "viewTreasures"}};
    // The captured pointers refer to string literals, so they stay valid after the local array is
    // gone.
    for (const auto& [outlet, appEvent] : shortcuts)
        NodeExt(getNode(outlet)).makeTap([this, appEvent = appEvent] { choose("close", appEvent); });

    StrengthStars::fill(*this);

    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) { static_cast<FightLose&>(self).choose("close"); });
    setHandler("again_btn", [](BaseClass& self, platform::Node&) { static_cast<FightLose&>(self).choose("again"); });
    if (fields().value("no_again", false)) getNode("again_btn")->setVisible(false);
    Music::play("lose");
}

void FightLose::choose(const char* event, const char* appEvent) {
    // Removing the dialog may drop its last owner while this method is still running; the local
    // reference keeps it alive to the end.
    auto keep = shared_from_this();
    emit(event);
    remove();
    // Null for confirm and again, which finish with the dialog event alone.
    if (appEvent)
        if (const auto app = App::current()) app->trigger(appEvent);
}

}  // namespace qz
