/*
 * Sets up the client on virtual time next to test servers and drives it until a role is in the
 * game. The constructor installs the fixture's own storage, audio and alert objects as the shared
 * ones before it loads the app; the destructor unloads the app first and withdraws them after. The
 * enter and wait helpers advance frames through pumpUntil and tell failure by returning false.
 */
#include "support/GameServerTest.h"

#include <unistd.h>

#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "models/RoleModels.h"
#include "platform/scene/Director.h"
#include "support/FramePump.h"

namespace testsupport {

namespace fs = std::filesystem;

GameServerTest::GameServerTest(const std::string& folderPrefix) : servlets(http, game) {
    folder = fs::temp_directory_path() / (folderPrefix + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    defaults = std::make_unique<platform::UserDefault>(folder);
    platform::UserDefault::setShared(defaults.get());
    platform::AudioEngine::setShared(&audio);
    platform::NativeAlert::setShared(&nativeAlert);
    platform::Director::shared().reset();
    platform::Director::shared().attachTo(clock);
    qz::App::load();
    clock.advance(1.0 / 60);
    game.pollFromFrames();
}

GameServerTest::~GameServerTest() {
    // One more frame runs while the app and the shared objects still exist, so work put off by
    // ending the session has a chance to finish.
    qz::SocketController::destroyInstance();
    clock.advance(1.0 / 60);
    qz::App::unload();
    qz::AppHooks::clear();
    platform::Director::shared().reset();
    platform::NativeAlert::setShared(nullptr);
    platform::AudioEngine::setShared(nullptr);
    // The shared pointer is withdrawn before its object is freed, so nothing can reach the freed
    // store through it.
    platform::UserDefault::setShared(nullptr);
    defaults.reset();
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

bool GameServerTest::enterGameWithTables() {
    qz::App::load();
    qz::GameConfig::shared().load();
    return enterGameWithFirstRole();
}

bool GameServerTest::enterGameWithFirstRole() {
    // 1200 frames of 1/60 s allow each step 20 s of virtual time.
    const auto until = [this](const std::function<bool()>& done) { return pumpUntil(clock, done, 1200); };
    qz::SocketController& s = qz::SocketController::init({{"host", "127.0.0.1"},
                                                          {"port", game.port()},
                                                          {"httpPort", http.port()},
                                                          {"serverKey", GameServerServlets::kServerKey},
                                                          {"partner", GameServerServlets::kPartner},
                                                          {"private_key", GameServerServlets::kPrivateKey},
                                                          {"fcm", 1},
                                                          {"user_identify", "u-42"}});
    s.one(qz::SocketController::kUserLogin, [] { qz::app().hideLoading(); });
    s.login();
    if (!until([&] { return s.state() == qz::SocketController::State::InGame; })) {
        ADD_FAILURE() << "the game login did not complete";
        return false;
    }
    qz::RoleModels::setup();
    qz::RoleModels::load();
    // first() needs an entry, so the role list must have arrived before enterGame is called.
    if (!until([] { return qz::RoleModels::count() > 0; })) {
        ADD_FAILURE() << "no role arrived";
        return false;
    }
    qz::RoleModels::first()->enterGame();
    if (!until([] { return qz::RoleModels::curRole() != nullptr; })) {
        ADD_FAILURE() << "the role did not enter the game";
        return false;
    }
    return true;
}

bool GameServerTest::until(const std::function<bool()>& done) {
    return pumpUntil(clock, done, 1200);
}

bool GameServerTest::raised(const std::shared_ptr<qz::Store>& store, const char* event,
                            const std::function<void()>& start) {
    bool heard = false;
    // Subscribed before start runs, so an event raised during that call is heard too.
    auto handle = store->one(event, [&] { heard = true; });
    start();
    return until([&] { return heard; });
}

const TestGameServer::Request& GameServerTest::last(const std::string& service) const {
    // Searches from the newest request back. With no match it throws, as a returned reference
    // can't stand for nothing found.
    for (auto it = game.requests().rbegin(); it != game.requests().rend(); ++it)
        if (it->service == service) return *it;
    throw qz::Error("no request " + service);
}

}  // namespace testsupport
