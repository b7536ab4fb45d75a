#pragma once

#include <string>

#include "platform/Json.h"

namespace qz {

// Decides whether and which new-player guide runs, and saves it. The server names the next guide
// (role field `rookieId`, push "ROLE.callFromServer106"); a guide is a `rookie` row with its
// ordered `step` rows, played by RookieView.
class Rookie {
public:
    using Json = platform::Json;

    static constexpr const char* kSaveService = "ROLE.saveRoleStep";

    // Runs the guide now, parks it on the push dispatcher (a guide runs or a fight is on screen),
    // or does nothing (the build switch, id 0). A guide without steps is an Error; a missing row is
    // logged; neither shows or parks anything.
    static void start(const Json& rookieId);
    // `running` false and "ROLE.saveRoleStep" {rookieId}; the reply is not used.
    static void onSave(const Json& rookieId);
    // The running scene is a battle scene.
    static bool isInBattle();
    // Nothing covers the main city: no visible child of the running scene above Main but the
    // spinner's layer, the bulletin and the cloud.
    static bool isInMainUI();
    // True from a guide's start until it is saved.
    static bool running();
    // The soft restart's stop: not running, and a save waiting for a won fight forgotten.
    static void reset();

    // One of the main city's calls (hideBtnMenus, scrollToLeft, scrollToRight) through
    // app().mainScene; logged as not available without a main city that has it.
    static void callMainCity(const std::string& name);

    // A table column is set: present and not 0, "", false or null.
    static bool isSet(const Json& value);
};

}  // namespace qz
