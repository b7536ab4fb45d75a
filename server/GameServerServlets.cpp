/*
 * Plays the login and role side of a game server from fixture data. A ticket request over HTTP
 * checks a token and issues a session id, and the game login over TCP trades that id for the
 * account's roles. The link runs through three maps: issued_ leads from session id to uid, logins_
 * from connection to uid, and accounts_ from uid to roles. HTTP handlers run on threads of their
 * own, so these maps are reached under mutex_. Scripted drops and login refusals are used up as
 * requests arrive, while ticket scripts last until they are cleared.
 */
#include "server/GameServerServlets.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>

#include "server/CityFixtures.h"
#include "server/AdventureFixtures.h"
#include "server/EconomyFixtures.h"
#include "server/PopupFixtures.h"

namespace gameserver {

using qz::Json;

namespace {

// MD5 through OpenSSL's one-shot call, kept apart from the client's own digest code.
std::string md5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // OpenSSL stores the digest length in size, 16 bytes for MD5, so the loop below yields 32 hex
    // digits.
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    std::string out;
    // Room for two digits and the terminating null. The format keeps a leading zero, so byte 10
    // becomes "0a", and it writes lower case, which matters because tokens are compared exactly.
    char hex[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

// Splits on "&" and then on the first "=", so "a=1&b=2=3" gives a -> "1" and b -> "2=3". A piece
// without "=" is dropped, and a repeated name keeps its last value.
std::map<std::string, std::string> parseQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start <= query.size()) {
        // Without a further "&" find() returns npos, which min() turns into the end of the text.
        // The last piece then sets start to size + 1, which ends the loop, also for an empty
        // query.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            // Decoding comes after the split, so an encoded "%26" or "%3D" inside a value is not
            // taken for a separator.
            out[GameServerServlets::percentDecode(pair.substr(0, eq))] =
                GameServerServlets::percentDecode(pair.substr(eq + 1));
        }
        start = end + 1;
    }
    return out;
}

// An argument of the request, null when the client sent fewer than the service names.
Json argument(const GameServer::Request& request, const char* name) {
    const auto found = request.record.find(name);
    return found == request.record.end() ? Json() : *found;
}

}  // namespace

// The roles are filled before install(), because the HTTP server is already accepting and a ticket
// may be asked for as soon as its path is registered. The handlers capture this object, so it has
// to outlive every request the two servers still serve.
GameServerServlets::GameServerServlets(LoopbackHttpServer& http, GameServer& game, std::string partner,
                                       std::string privateKey)
    : collection(game),
      events(game),
      http_(http),
      game_(game),
      partner_(std::move(partner)),
      privateKey_(std::move(privateKey)) {
    roles = Json::array({
        {{"id", 1001},
         {"name", "赵子龙"},
         {"level", 12},
         {"avatar", 0},
         {"coin", 5000},
         {"power", 20},
         {"physical", 8},
         {"maxPower", 30},
         {"maxPhysical", 20},
         {"exp", 450},
         {"baseMercenaryRoleId", 180101}},
    });
    install();
}

std::string GameServerServlets::expectedToken(const std::string& uid, const std::string& partner,
                                              const std::string& time, const std::string& serverKey,
                                              const std::string& privateKey) {
    // The order of the parts counts, and the private key goes in as its own hex digest. For uid
    // "u1", partner "desktop", time "100" and server key "7", the outer digest runs over
    // "u1desktop1007" followed by the 32 digits of the inner one.
    return md5(uid + partner + time + serverKey + md5(privateKey));
}

// Turns "%41+b" into "A b". A "%" without two hex digits after it stays as it is, so malformed
// text passes through instead of throwing.
std::string GameServerServlets::percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // The check above guarantees two hex digits, so stoi cannot throw here. The loop's own
            // step then moves past the third character.
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else if (text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

Json GameServerServlets::serverList(const std::vector<std::string>& keys) const {
    Json servers = Json::array();
    // Ids count from 1 in the order of the keys, so two keys give ids 1 and 2, both on the same
    // pair of ports.
    int id = 1;
    for (const std::string& key : keys) {
        servers.push_back({{"serverKey", key},
                           {"domain", "127.0.0.1"},
                           {"port", game_.port()},
                           {"httpPort", http_.port()},
                           {"serverId", id},
                           {"name", "青龙" + std::to_string(id)}});
        ++id;
    }
    return {{"message", ""}, {"version", "0.1.10"}, {"versions", Json::array()}, {"servers", servers}};
}

void GameServerServlets::refuseTickets(const std::string& text) {
    std::lock_guard lock(mutex_);
    // The lock is needed because onTicket() reads the text on an HTTP thread.
    refusal_ = text;
}

void GameServerServlets::ticketBody(const std::string& body) {
    std::lock_guard lock(mutex_);
    // A raw body wins over a refusal text, and an empty one ends this script.
    rawTicket_ = body;
}

void GameServerServlets::refuseLogins(int count, bool withoutMessage) {
    refuseLogins_ = count;
    withoutMessage_ = withoutMessage;
}

void GameServerServlets::refuseReentries(int count) {
    refuseReentries_ = count;
}

void GameServerServlets::dropNext(const std::string& service) {
    // The set holds a name once, so asking twice before the request arrives still drops a single
    // request.
    drops_.insert(service);
}

std::vector<GameServerServlets::Ticket> GameServerServlets::tickets() const {
    std::lock_guard lock(mutex_);
    return tickets_;
}

std::vector<std::string> GameServerServlets::services() const {
    std::vector<std::string> out;
    for (const auto& request : game_.requests()) {
        out.push_back(request.service.empty()
                          ? std::to_string(request.serviceId) + "." + std::to_string(request.eventId)
                          : request.service);
    }
    return out;
}

Json GameServerServlets::rolesOf(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(uid);
    return found == accounts_.end() ? Json::array() : found->second;
}

// The pointer leads into a map node, which stays put when other accounts are added. Pointers to
// single roles inside the array are less lasting: creating a role may move them, so use them only
// within the handler that fetched them.
Json* GameServerServlets::accountRoles(int connection) {
    std::lock_guard lock(mutex_);
    const auto login = logins_.find(connection);
    if (login == logins_.end()) return nullptr;
    // Only the game thread writes an account's roles; the lock keeps the maps whole.
    return &accounts_[login->second];
}

LoopbackHttpServer::Reply GameServerServlets::onTicket(const LoopbackHttpServer::Request& request) {
    // A parameter the client left out reads as empty text through operator[], so it simply takes
    // part in the token check as such.
    auto q = parseQuery(request.query);
    Ticket ticket;
    ticket.query = request.query;
    ticket.tokenOk = q["partner"] == partner_ &&
                     q["token"] == expectedToken(q["uid"], q["partner"], q["time"], q["serverKey"], privateKey_);
    std::lock_guard lock(mutex_);
    LoopbackHttpServer::Reply reply;
    // The order decides which answer wins: raw body, then refusal text, then the token check.
    // Under the first two scripts no session is issued, even for a correct token.
    if (!rawTicket_.empty()) {
        reply.body = rawTicket_;
    } else if (!refusal_.empty()) {
        reply.body = Json{{"message", refusal_}}.dump();
    } else if (!ticket.tokenOk) {
        reply.body = Json{{"message", "token error"}}.dump();
    } else {
        // The number counts all ticket requests so far, refused ones too: after one refusal, the
        // next good request for server key "7" gets "S-2-7".
        ticket.sessionid = "S-" + std::to_string(tickets_.size() + 1) + "-" + q["serverKey"];
        issued_[ticket.sessionid] = q["uid"];
        // try_emplace leaves a known account alone, so a second ticket does not wipe the roles it
        // created. A later change to the shared roles reaches only accounts that are still new.
        accounts_.try_emplace(q["uid"], roles);
        reply.body = Json{{"sessionid", ticket.sessionid}}.dump();
    }
    // Refused requests are recorded as well, with tokenOk telling whether the token itself was
    // right.
    tickets_.push_back(ticket);
    return reply;
}

void GameServerServlets::install() {
    http_.on("/loginServlet", [this](const LoopbackHttpServer::Request& request) { return onTicket(request); });
    http_.on("/serverListServlet", [this](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
        reply.body = serverList().dump();
        return reply;
    });

    using Exchange = GameServer::Exchange;
    // Runs `answer` unless a script drops this request or refuses it.
    const auto scripted = [this](const std::string& service, std::function<void(Exchange&)> answer) {
        game_.on(service, [this, service, answer = std::move(answer)](Exchange& ex) {
            // erase() returns 1 when the name was scripted and removes it in the same step, so the
            // following request is answered normally.
            if (drops_.erase(service)) {
                ex.close();
                return;
            }
            answer(ex);
        });
    };
    scripted("LOGIN.userLoginFromGameClient", [this](Exchange& ex) {
        bool known = false;
        {
            // This block gives the lock back before accountRoles() below takes it again;
            // std::mutex is not recursive, so holding it on would deadlock.
            std::lock_guard lock(mutex_);
            const Json ticket = argument(ex.request, "sessionId");
            // An absent or non-text session id counts as not issued. An id is not used up by a
            // login, so the same ticket can serve a later connection.
            const auto issued = ticket.is_string() ? issued_.find(ticket.get<std::string>()) : issued_.end();
            known = issued != issued_.end();
            if (known) logins_[ex.request.connection] = issued->second;
        }
        // The scripted refusal comes before the ticket check, so it counts down on unknown tickets
        // too.
        if (refuseLogins_ > 0) {
            --refuseLogins_;
            ex.reply(withoutMessage_ ? Json{{"name", "nobody"}} : Json{{"message", kRefused}});
            return;
        }
        if (!known) {
            ex.reply({{"message", kRefused}});
            return;
        }
        // The dereference holds because a known ticket has just entered this connection in
        // logins_, so accountRoles() cannot return null here.
        ex.reply({{"message", 1},
                  {"name", "player"},
                  {"roleList", *accountRoles(ex.request.connection)},
                  {"vipLv", 2},
                  {"vipExp", 350}});
    });
    const auto findRole = [this](const GameServer::Request& request) -> const Json* {
        const Json* own = accountRoles(request.connection);
        if (!own) return nullptr;
        // A request without roleId compares as null, which equals no role's id, so the caller
        // answers as for an unknown role.
        const Json id = argument(request, "roleId");
        for (const Json& role : *own)
            if (role["id"] == id) return &role;
        return nullptr;
    };
    scripted("ROLE.roleEnterGame", [this, findRole](Exchange& ex) {
        if (refuseReentries_ > 0) {
            --refuseReentries_;
            ex.reply({{"message", kRefused}});
            return;
        }
        const Json* role = findRole(ex.request);
        if (!role) {
            ex.reply({{"message", 2}});
            return;
        }
        // Keeps the id and not a pointer, since the role array may be moved when a role is added.
        // The energy and stamina services look the role up again by this id.
        entered_[ex.request.connection] = (*role)["id"];
        // The reply is a copy, so "message" does not end up in the stored role.
        Json reply = *role;
        reply["message"] = 1;
        ex.reply(reply);
    });
    scripted("LOGIN.heart", [](Exchange& ex) { ex.reply({{"message", 1}}); });
    // The guide done: the request keeps the id; the client reads nothing of the reply.
    scripted("ROLE.saveRoleStep", [](Exchange& ex) { ex.reply({{"message", 1}}); });
    // The energy and stamina of the role in the game, with nothing to wait for.
    const auto resync = [this](const char* points, const char* max) {
        return [this, points, max](Exchange& ex) {
            const Json* own = accountRoles(ex.request.connection);
            const auto entered = entered_.find(ex.request.connection);
            const Json* role = nullptr;
            if (own && entered != entered_.end())
                for (const Json& candidate : *own)
                    if (candidate["id"] == entered->second) role = &candidate;
            // Covers both a connection without a login and one that has not entered a role yet.
            if (!role) {
                ex.reply({{"message", kRefused}});
                return;
            }
            ex.reply({{"message", 1}, {points, role->value(points, 0)}, {max, role->value(max, 0)}, {"nextTime", 0}});
        };
    };
    scripted("INSTANCE.getPhysical", resync("physical", "maxPhysical"));
    scripted("INSTANCE.getPower", resync("power", "maxPower"));
    // Before the game login there is no account to answer for.
    scripted("ROLE.getUserRole", [this](Exchange& ex) {
        const Json* own = accountRoles(ex.request.connection);
        ex.reply(own ? Json{{"message", 1}, {"roleList", *own}} : Json{{"message", kRefused}});
    });
    scripted("ROLE.createUserRole", [this](Exchange& ex) {
        Json* own = accountRoles(ex.request.connection);
        const Json name = argument(ex.request, "name");
        const Json avatar = argument(ex.request, "avatar");
        // Checked before an id is taken, so a refused request leaves no gap: the first role
        // created gets 2001, the next 2002.
        if (!own || !name.is_string() || name.get<std::string>().empty() || !avatar.is_number_integer()) {
            ex.reply({{"message", kRefused}});
            return;
        }
        Json role = {{"id", nextRoleId_++}, {"name", name},   {"avatar", avatar}, {"level", 1},
                     {"power", 30},         {"physical", 20}, {"maxPower", 30},   {"maxPhysical", 20}};
        own->push_back(role);
        ex.reply({{"message", 1}, {"role", Json::array({role})}});
    });
    // These fixtures register on the game server directly and not through scripted(), so
    // dropNext() does not act on the services they install.
    EconomyFixtures::install(game_);
    PopupFixtures::install(game_);
    CityFixtures::install(game_);
    AdventureFixtures::install(game_);
    scripted("ROLE.openRoleUI", [this](Exchange& ex) {
        // Answers with the account's first role, whichever role was entered.
        const Json* own = accountRoles(ex.request.connection);
        if (!own || own->empty()) {
            ex.reply({{"message", 2}});
            return;
        }
        Json reply = own->front();
        reply["message"] = 1;
        ex.reply(reply);
    });
}

}  // namespace gameserver
