#include "support/GameServerTest.h"

#include <unistd.h>

#include "controllers/SocketController.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "platform/scene/Director.h"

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
    qz::SocketController::destroyInstance();
    clock.advance(1.0 / 60);
    qz::App::unload();
    qz::AppHooks::clear();
    platform::Director::shared().reset();
    platform::NativeAlert::setShared(nullptr);
    platform::AudioEngine::setShared(nullptr);
    platform::UserDefault::setShared(nullptr);
    defaults.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace testsupport
