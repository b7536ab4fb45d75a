/*
 * Checks which features are open to a role of level 12 and that a locked one opens an alert. The
 * fixture builds a whole running client first, from account and app to configuration and an
 * entered role, because the check reads the current role and the alert needs a scene. The
 * destructor takes this down again, since much of it is reached through shared or static objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/StoreRegistry.h"
#include "data/GameConfig.h"
#include "models/OpenLevel.h"
#include "models/RoleModels.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "support/NodeSearch.h"
#include "support/RecordingSession.h"
#include "support/SceneTest.h"
#include "views/DialogView.h"

namespace {

using qz::Json;
using qz::OpenLevel;
using qz::RoleModels;

// Needs no members: its fields are declared in setup, and the app reaches the record through the
// user hook.
class Account : public qz::Model<Account> {};

// A role of level 12 in the game, on a running scene where the alert can open.
class OpenLevelTest : public testsupport::SceneTest {
protected:
    OpenLevelTest() {
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        Account::setup("UserModels", {"server_id", "server_name"});
        account = Account::create({{"id", "me"}, {"server_id", 7}, {"server_name", "07区"}});
        qz::AppHooks::shared().user = [this] { return qz::RecordPtr(account); };
        qz::App::load();
        frame();
        qz::GameConfig::shared().load();
        RoleModels::setup();
        qz::app().socket = &session;
        RoleModels::refresh(Json::array({{{"id", 1001}, {"name", "甲"}, {"level", 12}}}), {{"clear", true}});
        RoleModels::first()->enterGame();
        // Answers the request made by enterGame, so that the role is in the game before a test
        // starts.
        session.answer({{"message", 1}});
    }
    ~OpenLevelTest() override {
        RoleModels::endCurrentRole();
        RoleModels::destroyAll();
        // The session is a member of this fixture, so the app has to let go of its address before
        // the session is destroyed.
        if (const auto current = qz::App::current()) current->socket = nullptr;
        qz::App::unload();
        qz::AppHooks::clear();
        qz::StoreRegistry::clear();
        qz::GameConfig::shared().reset();
    }
    static std::shared_ptr<qz::DialogView> alert() { return testsupport::NodeSearch::inRunningScene<qz::DialogView>(); }

    testsupport::RecordingSession session;
    std::shared_ptr<Account> account;
};

TEST_F(OpenLevelTest, OpensByRoleLevelAndAlertsWhenLocked) {
    EXPECT_TRUE(OpenLevel::isOpen("NO_SUCH_FEATURE"));
    EXPECT_TRUE(OpenLevel::isOpen("jy"));  // level 10, upper-cased first
    EXPECT_FALSE(OpenLevel::isOpen("polish", true));
    frame();
    EXPECT_EQ(alert(), nullptr);  // silent

    EXPECT_FALSE(OpenLevel::isOpen("Polish"));
    // The dialog is looked up after a frame has run, as in the silent case above, so both checks
    // give it the same chance to appear.
    frame();
    const auto dialog = alert();
    ASSERT_NE(dialog, nullptr) << console.text();
    EXPECT_EQ(dialog->getNode<platform::Label>("txt")->getString(), "等级达到15级后开放");
}

}  // namespace
