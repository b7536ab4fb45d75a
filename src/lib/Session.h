#pragma once

#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "lib/BaseClass.h"
#include "lib/Events.h"

namespace qz {

// What screens and models reach of the game session, as `app().socket`: the session itself is
// built in the game layer, which this layer cannot name.
class Session {
public:
    // The callback of a request: the error value (false, or the reply's `message` code) and the
    // reply record.
    using Reply = std::function<void(const Json& error, const Json& reply)>;
    // A push listener: the protocol client that received the push, and its record.
    using PushListener = std::function<void(BaseClass& client, const Json& record)>;

    virtual ~Session() = default;

    // The session in force (`socket` of the application object), or null before the first login
    // and without an application object.
    static Session* current();

    // The request road. `no_loading` in `args` keeps the spinner out of it and never goes out.
    void send(const std::string& service, const Json& args, Reply callback = {}) {
        request(service, args, std::move(callback));
    }
    // The same, with values handed to the callback ahead of the error value and the reply.
    template <class F, class... Extra>
    requires(sizeof...(Extra) > 0) void send(const std::string& service, const Json& args, F callback, Extra... extra) {
        request(service, args,
                Reply([callback = std::move(callback), extras = std::make_tuple(std::move(extra)...)](
                          const Json& error, const Json& reply) mutable {
                    std::apply([&](auto&... values) { callback(values..., error, reply); }, extras);
                }));
    }
    // Writes a ready array as one frame at once: no queue, no spinner, no reply.
    virtual void sendOrign(const Json& array) = 0;

    virtual Callback listenServiceEvent(const std::string& service, PushListener listener) = 0;
    // Unbinds that listener, or every listener of the service when none is given.
    virtual void stopListenServiceEvent(const std::string& service, const Callback& listener = nullptr) = 0;

    // A protocol client is held (connected or still connecting).
    virtual bool isConnected() const = 0;
    // The game login (and, after a reconnection, the role's re-entry) is done and requests go out.
    virtual bool isLoggedIn() const = 0;

protected:
    virtual void request(const std::string& service, const Json& args, Reply callback) = 0;
};

}  // namespace qz
