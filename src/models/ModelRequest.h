#pragma once

#include <string>

#include "lib/Session.h"

namespace qz {

// The request road of the economy stores: through the session in force, logged and dropped when
// there is none.
class ModelRequest {
public:
    static void send(const std::string& service, const Json& args, Session::Reply reply = {});
    // The error value of a reply is set (anything but `false`).
    static bool failed(const Json& error);
    // A reply or table value taken as a number (a text holding one counts); 0 otherwise.
    static double number(const Json& value);
    // Listens to a push on the session in force, replacing the listener kept in `handle`, so a
    // repeated set-up keeps one.
    struct Listener {
        Session* session = nullptr;
        std::string service;
        Callback handle;
    };
    static void listen(Listener& slot, const std::string& service, Session::PushListener listener);
    static void stop(Listener& slot);
};

}  // namespace qz
