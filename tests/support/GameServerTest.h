#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lib/Store.h"
#include "platform/NativeAlert.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "support/ClientTest.h"
#include "support/GameServerServlets.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestGameServer.h"

namespace testsupport {

// The application object on the virtual clock with a key-value store in a folder of its own, a
// silent audio engine and a scripted native alert, and the test game server (HTTP servlets and TCP
// services) polled from the frames. The session and the application are ended afterwards.
class GameServerTest : public ClientTest {
protected:
    explicit GameServerTest(const std::string& folderPrefix);
    ~GameServerTest() override;

    // Logs the account "u-42" in to the test game server through the real session and enters its
    // first role (the role store set up and loaded); false, with a test failure, where a step did
    // not come within its frames.
    bool enterGameWithFirstRole();
    // The application and the static tables' settings loaded, then enterGameWithFirstRole.
    bool enterGameWithTables();
    // Frames (at most 1200) until `done`.
    bool until(const std::function<bool()>& done);
    // Frames until the class event has been raised once more after `start`.
    bool raised(const std::shared_ptr<qz::Store>& store, const char* event, const std::function<void()>& start);
    // The latest request of the service the server recorded; none is a qz::Error.
    const TestGameServer::Request& last(const std::string& service) const;

public:
    // Open to the tables of cases that script the servers.
    LoopbackHttpServer http;
    TestGameServer game;
    GameServerServlets servlets;
    std::filesystem::path folder;
    std::unique_ptr<platform::UserDefault> defaults;
    platform::SilentAudioEngine audio;
    platform::NativeAlert nativeAlert;
};

}  // namespace testsupport
