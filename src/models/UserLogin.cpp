/*
 * Relays the SDK's account status through one process-wide event object, which init must connect
 * first, and resets the running app on LOGIN_EXIT.
 */
#include "models/UserLogin.h"

#include "lib/App.h"
#include "lib/Log.h"
#include "sdk/Utils.h"

namespace qz {

UserLogin& UserLogin::events() {
    static UserLogin kept;
    return kept;
}

void UserLogin::init() {
    Utils::shared().setAccountStatusCallback([](const Json& status) { onStatus(status); });
    // A second init replaces its own binding, never the listeners of others.
    static Callback reset;
    UserLogin& self = events();
    if (reset) self.unbind(LOGIN_EXIT, reset);
    reset = self.bind(LOGIN_EXIT, [] {
        if (App* current = App::current().get()) current->reset();
    });
}

void UserLogin::onStatus(const Json& status) {
    UserLogin& self = events();
    self.emit(CHANGE, status);
    // A status without a numeric code ends after CHANGE, and a number other than 0, 1 or 2 raises
    // no further event either.
    const Json code = status.is_object() && status.contains("code") ? status["code"] : Json();
    if (!code.is_number()) return;
    const double n = code.get<double>();
    if (n == 0) {
        self.emit(LOGIN_SUCCESS, status);
    } else if (n == 1) {
        self.emit(LOGIN_EXIT, status);
    } else if (n == 2) {
        self.emit(LOGIN_CANCEL, status);
    }
}

}  // namespace qz
