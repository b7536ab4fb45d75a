#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "lib/Error.h"
#include "server/CollectionFixture.h"
#include "server/DungeonEventFixture.h"
#include "server/GameServer.h"
#include "server/LoopbackHttpServer.h"

namespace gameserver {

// The login side of the game server: the HTTP servlets "loginServlet" (which checks the token as
// the server does and hands out tickets) and "serverListServlet", and the TCP services of the
// login and the roles, answered from fixture roles. Scripts make a service refuse or drop the
// connection while its request is in flight (tests).
class GameServerServlets {
public:
    static constexpr const char* kPrivateKey = "0a1b2c3d4e5f60718";
    static constexpr const char* kPartner = "desktop";
    static constexpr const char* kServerKey = "7";
    static constexpr int kRefused = 13;  // the code of a refused game login or re-entry

    // The channel code and private key the tickets are checked with (the tests' own by default).
    GameServerServlets(LoopbackHttpServer& http, GameServer& game, std::string partner = kPartner,
                       std::string privateKey = kPrivateKey);

    // The token the server expects (computed here on its own, from the server's key copy).
    static std::string expectedToken(const std::string& uid, const std::string& partner, const std::string& time,
                                     const std::string& serverKey, const std::string& privateKey);
    static std::string percentDecode(const std::string& text);

    // The server-list reply: one entry per key, on this server's ports.
    qz::Json serverList(const std::vector<std::string>& keys = {"7"}) const;
    // The roles each account starts with (copied at its first ticket); the roles an account
    // creates are its own, kept for the run.
    qz::Json roles = qz::Json::array();
    // The roles of an account (its `uid`); empty for an account not seen yet.
    qz::Json rolesOf(const std::string& uid) const;
    // The first role's cards, team, equipment and destiny.
    CollectionFixture collection;
    // The dungeon events.
    DungeonEventFixture events;

    // --- scripts -----------------------------------------------------------------------------------
    // Every ticket request answers {"message": text} (an empty text ends the script).
    void refuseTickets(const std::string& text);
    // The ticket reply as a raw body (not JSON, a record without the expected fields, ...).
    void ticketBody(const std::string& body);
    // The next `count` game logins are refused with kRefused (or answered without `message`).
    void refuseLogins(int count, bool withoutMessage = false);
    // The next `count` ROLE.roleEnterGame requests are refused with kRefused.
    void refuseReentries(int count);
    // The next request of `service` closes the connection instead of being answered.
    void dropNext(const std::string& service);

    // --- what was seen -------------------------------------------------------------------------------
    struct Ticket {
        std::string query;
        bool tokenOk = false;
        std::string sessionid;  // empty when refused
    };
    std::vector<Ticket> tickets() const;
    // The services the game server received, in order (the developer command as "3.0").
    std::vector<std::string> services() const;

private:
    LoopbackHttpServer::Reply onTicket(const LoopbackHttpServer::Request& request);
    void install();
    // The roles of the account logged in on that connection (null before its game login).
    qz::Json* accountRoles(int connection);

    LoopbackHttpServer& http_;
    GameServer& game_;
    const std::string partner_;
    const std::string privateKey_;
    mutable std::mutex mutex_;  // the HTTP servlets run on the server's threads
    std::vector<Ticket> tickets_;
    std::map<std::string, std::string> issued_;  // session id -> uid
    std::map<std::string, qz::Json> accounts_;   // uid -> roles
    std::map<int, std::string> logins_;          // connection -> uid
    std::map<int, qz::Json> entered_;            // connection -> the id of the role in the game
    std::string refusal_;
    std::string rawTicket_;
    int refuseLogins_ = 0;
    bool withoutMessage_ = false;
    int refuseReentries_ = 0;
    std::set<std::string> drops_;
    int nextRoleId_ = 2001;
};

}  // namespace gameserver
