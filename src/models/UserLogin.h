#pragma once

#include "lib/Events.h"

namespace qz {

// Turns the channel SDK's account-status callback into events, raised on the class (`events()`):
// "CHANGE" with every status record, then "LOGIN_SUCCESS" (code 0), "LOGIN_EXIT" (1) or
// "LOGIN_CANCEL" (2). A logout from the SDK resets the app.
class UserLogin : public BaseClass, public Events {
    QZ_CLASS(UserLogin, BaseClass)

    static constexpr const char* CHANGE = "CHANGE";
    static constexpr const char* LOGIN_SUCCESS = "LOGIN_SUCCESS";
    static constexpr const char* LOGIN_EXIT = "LOGIN_EXIT";
    static constexpr const char* LOGIN_CANCEL = "LOGIN_CANCEL";

    UserLogin() : Events(static_cast<BaseClass&>(*this)) {}

    // The class-level event lists.
    static UserLogin& events();
    static void init();
    // What the SDK callback does with one status record.
    static void onStatus(const Json& status);
};

}  // namespace qz
