#pragma once

#include <array>
#include <functional>
#include <string>

#include "lib/Model.h"

namespace qz {

// The account: one record holding the channel account id, the anti-addiction flag, the server
// list and the chosen server, and what the game login reports (name, roles, VIP level and
// experience). It loads the server list and starts the login to the chosen server.
class UserModels : public Model<UserModels> {
public:
    static constexpr const char* kClassName = "UserModels";
    static constexpr std::array<const char*, 13> kAttributes = {
        "name",        "roleList",        "user_identify", "vipLv",      "vipExp", "serverList",  "server_domain",
        "server_port", "server_httpPort", "server_id",     "server_key", "fcm",    "server_name",
    };

    using Ptr = std::shared_ptr<UserModels>;
    using Done = std::function<void()>;
    using ServerListDone = std::function<void(bool error, const Json& reply)>;

    using Model<UserModels>::setup;
    // Sets up the store with its one record (the module value) and fills the application's `user`
    // and `loadServerList` and the error report's account. A later setup makes a new store and record.
    static Ptr setup();
    // Forgets the record (the soft restart unloads the module): user() is null until the next setup.
    static void unload();
    // The account record, or null before setup.
    static Ptr user();

    void setUserIdentify(const Json& uid);
    void localFcm(Done callback);
    void loadServerList(ServerListDone callback);
    // The key must name an entry of the server list; anything else is an Error.
    void loginToServer(const std::string& serverKey);
    // The session's "user_login".
    void onLogin(const Json& reply);
};

}  // namespace qz
