// The development game server: what scripts/run starts beside the desktop client. It reads the
// checkout's build settings (G_UPDATESERVER) and the desktop channel's code and key, serves on
// loopback until SIGINT or SIGTERM, and logs what it serves to standard output.
#include "server/DevServer.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "lib/Config.h"
#include "platform/FileUtils.h"
#include "sdk/ChannelSettings.h"
#include "sdk/ChannelSetup.h"
#include "server/UpdateServerAddress.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onSignal(int signal) {
    stopSignal = signal;
}

void logLine(const std::string& line) {
    std::cout << "[devserver] " << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    // The one argument: the checkout whose res/ holds the settings (the working folder by default).
    std::string root = argc > 1 ? argv[1] : ".";
    if (argc > 2 || root.empty() || root[0] == '-') {
        std::cerr << "usage: devserver [CHECKOUT]" << std::endl;
        return 2;
    }
    if (root.back() != '/') root.push_back('/');
    try {
        // The client's own readers of its settings, on the checkout's files.
        platform::FileUtils::shared().setSearchPaths({root, root + "res/"});
        qz::Config::load();
        const qz::ChannelSettings channels = qz::ChannelSettings::load();
        const qz::Json& channel = channels.record(qz::ChannelSetup::kDesktopPackage);
        const auto address = gameserver::UpdateServerAddress::parse(qz::config().G_UPDATESERVER);

        gameserver::DevServer::Settings settings;
        settings.httpPort = address.port;
        settings.basePath = address.basePath;
        settings.partner = channel.value("channelName", "");
        settings.privateKey = channel.value("private_key", "");
        settings.fixtures = root + "server/fixtures";
        gameserver::DevServer server(settings, logLine);

        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        logLine("update server http://127.0.0.1:" + std::to_string(server.httpPort()) + address.basePath +
                " (server list), tickets on its root, game protocol on 127.0.0.1:" + std::to_string(server.gamePort()) +
                "; listening");
        server.runUntil([] { return stopSignal != 0; });
        logLine(std::string("stopped by ") + (stopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "devserver: " << e.what() << std::endl;
        return 1;
    }
}
