#include "server/DevServer.h"

#include <exception>
#include <utility>

#include "server/FixtureFiles.h"

namespace gameserver {

DevServer::DevServer(const Settings& settings, Log sink)
    : log_(std::move(sink)), http_(settings.httpPort), servlets_(http_, game_, settings.partner, settings.privateKey) {
    game_.limitRequestFrames(kMaxRequestFrame);
    // A typed account starts with no role; the roles it creates live as long as the server.
    servlets_.roles = qz::Json::array();
    // The client asks the server list under the update server's path, the ticket at the root.
    http_.on(settings.basePath + "serverListServlet", [this](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Reply{200, servlets_.serverList().dump()};
    });
    // Last, so that a file answers only what no scripted handler does.
    FixtureFiles::install(game_, settings.fixtures, [this](const std::string& line) { log(line); });
    http_.observe([this](const LoopbackHttpServer::Request& request, const LoopbackHttpServer::Reply& reply) {
        log("http " + request.method + " " + request.path + " -> " + std::to_string(reply.status));
    });
    game_.observe([this](const GameServer::Request& request) {
        const std::string what = request.malformed ? std::string("a malformed request")
                                 : request.service.empty()
                                     ? std::to_string(request.serviceId) + "." + std::to_string(request.eventId)
                                     : request.service;
        log("game #" + std::to_string(request.connection) + " " + what);
    });
}

DevServer::~DevServer() {
    // The HTTP threads reach the servlets and the log, which go before the HTTP server would.
    http_.stop();
}

void DevServer::runUntil(const std::function<bool()>& stop, int checkMs) {
    while (!stop()) {
        try {
            game_.waitUntil(stop, checkMs);
        } catch (const std::exception& e) {
            // A client that went away while it was answered ends its connection, not the server.
            log(std::string("game: ") + e.what());
        }
    }
}

void DevServer::log(const std::string& line) {
    std::lock_guard lock(logMutex_);
    if (log_) log_(line);
}

}  // namespace gameserver
