#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "server/GameServer.h"
#include "server/GameServerServlets.h"
#include "server/LoopbackHttpServer.h"

namespace gameserver {

// The development game server that scripts/run starts beside the desktop client: the update
// server's server list at `basePath` + "serverListServlet" and the ticket servlet on `httpPort`,
// with a server list whose one entry points at its own game port, and the game protocol with the
// fixture account and roles. Everything listens on 127.0.0.1 only, and every request it serves is
// logged (addresses and service names, never a query or an argument: they carry tokens).
class DevServer {
public:
    // The longest request frame it reads; the client's requests are far shorter.
    static constexpr std::uint32_t kMaxRequestFrame = 1u << 20;

    struct Settings {
        int httpPort = 0;  // 0 takes a free one
        std::string basePath = "/";
        std::string partner;  // the channel code and private key the tickets are checked with
        std::string privateKey;
        std::string fixtures = "server/fixtures";  // the folder of fixed replies (FixtureFiles)
    };
    // Called with each log line, from the HTTP threads as well (one line at a time).
    using Log = std::function<void(const std::string& line)>;

    DevServer(const Settings& settings, Log sink);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    int httpPort() const { return http_.port(); }
    int gamePort() const { return game_.port(); }
    GameServer& game() { return game_; }

    // Serves until `stop` holds; it is asked at least every `checkMs` milliseconds.
    void runUntil(const std::function<bool()>& stop, int checkMs = 100);

private:
    void log(const std::string& line);

    Log log_;
    std::mutex logMutex_;
    LoopbackHttpServer http_;
    GameServer game_;
    GameServerServlets servlets_;
};

}  // namespace gameserver
