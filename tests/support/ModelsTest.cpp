/*
 * Builds a game state in a fixed order, from the account and the application object through the
 * tables to a role that has entered the game, and takes it down again. Requests collect in the
 * session, and answer() replies to them oldest first.
 */
#include "support/ModelsTest.h"

#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/StoreRegistry.h"
#include "data/GameConfig.h"
#include "models/RoleModels.h"
#include "platform/FileUtils.h"

namespace testsupport {

ModelsTest::ModelsTest() {
    platform::FileUtils::shared().setSearchPaths({"", "res/"});
    Account::setup("UserModels", {"server_id", "server_name", "vipLv", "vipExp"});
    account = Account::create({{"id", "me"}, {"server_id", 7}, {"server_name", "07区"}, {"vipLv", 0}, {"vipExp", 0}});
    // The hook captures the fixture, so the destructor has to clear it before the members go.
    qz::AppHooks::shared().user = [this] { return qz::RecordPtr(account); };
    qz::App::load();
    frame();
    qz::GameConfig::shared().load();
    qz::RoleModels::setup();
    // The session must be in place before enterGame(), whose request is answered below.
    qz::app().socket = &session;
    qz::RoleModels::refresh(
        qz::Json::array({{{"id", 1001}, {"name", "甲"}, {"level", 12}, {"prestige", 500}, {"chatNum", 3}}}),
        {{"clear", true}});
    qz::RoleModels::first()->enterGame();
    session.answer({{"message", 1}});
}

ModelsTest::~ModelsTest() {
    qz::StoreRegistry::destroyAll();
    qz::RoleModels::endCurrentRole();
    // The application can outlive this fixture's session member, so its pointer is dropped first;
    // a test may already have unloaded it.
    if (const auto current = qz::App::current()) current->socket = nullptr;
    qz::App::unload();
    qz::AppHooks::clear();
    qz::StoreRegistry::clear();
    qz::GameConfig::shared().reset();
}

qz::Json ModelsTest::answer(const std::string& service, const qz::Json& reply, const qz::Json& error) {
    EXPECT_FALSE(session.sent.empty()) << service;
    // EXPECT does not end the function, and front() on an empty deque is undefined.
    if (session.sent.empty()) return nullptr;
    EXPECT_EQ(session.sent.front().service, service);
    return session.answer(reply, error).args;
}

void ModelsTest::record(qz::Events& emitter, const std::vector<std::string>& names) {
    for (const auto& name : names) emitter.bind(name, [this, name] { raised.push_back(name); });
}

}  // namespace testsupport
