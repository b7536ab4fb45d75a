/*
 * Drives the account record from the server list to a finished login, against a loopback HTTP
 * servlet and a test game server. The list request fills the global server info, setting the
 * user's identity copies that list into the account, and logging in by server key stores the
 * chosen server before the socket reply adds the account's own fields. That order matters, since
 * each step reads what the one before it stored. Server info, channel settings and login events
 * are shared by the whole process, so the tests put them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Entry.h"
#include "models/UserLogin.h"
#include "models/UserModels.h"
#include "platform/NativeAlert.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "sdk/ClientInfo.h"
#include "support/ClientTest.h"
#include "support/FramePump.h"
#include "support/GameServerServlets.h"
#include "support/GameServerTest.h"

namespace {

namespace fs = std::filesystem;
using qz::App;
using qz::Json;
using qz::SocketController;
using qz::UserModels;
using testsupport::GameServerServlets;

// The account store on the application object, the channel settings of the desktop channel, and
// the test game server with its servlets.
struct UserModelsTest : testsupport::GameServerTest {
    // The channel name, private key and update server are in place before the account is set up,
    // so whatever reads them afterwards finds the test channel and the loopback address.
    UserModelsTest() : GameServerTest("qz_user_") {
        qz::ClientInfo::shared().copyFrom(
            {{"channelName", GameServerServlets::kPartner}, {"private_key", GameServerServlets::kPrivateKey}});
        qz::ClientInfo::shared().setUpdateServer(http.url("/backstage/"));
        // Keeps the raw query string so that tests can check its encoding, then answers with the
        // two server keys 7 and 3, in that order.
        http.on("/backstage/serverListServlet", [this](const testsupport::LoopbackHttpServer::Request& request) {
            query = request.query;
            return testsupport::LoopbackHttpServer::Reply{200, servlets.serverList({"7", "3"}).dump()};
        });
        account = UserModels::setup();
    }
    // Both objects outlive the fixture; without this, a later test would start with this test's
    // server list and channel settings.
    ~UserModelsTest() override {
        qz::G_serverInfo() = Json();
        qz::ClientInfo::shared().reset();
    }

    bool pumpUntil(const std::function<bool()>& done) { return testsupport::pumpUntil(clock, done); }
    // A failed ASSERT here returns from this helper only, not from the calling test, which then
    // carries on without a list.
    void loadServers() {
        bool done = false;
        UserModels::user()->loadServerList([&](bool error, const Json&) {
            EXPECT_FALSE(error);
            done = true;
        });
        // The reply arrives through the pumped clock, so nothing would set the flag without this
        // loop.
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }

    UserModels::Ptr account;
    std::string query;
};

TEST_F(UserModelsTest, ServerListGoesToTheGlobalAndTheAccountIdTakesIt) {
    loadServers();
    EXPECT_EQ(query, "versionNo=0.1.10&operator=desktop");
    ASSERT_EQ(qz::G_serverInfo()["servers"].size(), 2u);
    // The list has to be loaded by now: this call is what puts the global server list on the
    // account.
    UserModels::user()->setUserIdentify("u-42");
    const auto user = UserModels::user();
    EXPECT_EQ(user->field("user_identify"), "u-42");
    EXPECT_EQ(user->field("fcm"), 1);
    EXPECT_EQ(user->field("serverList"), qz::G_serverInfo()["servers"]);
    EXPECT_TRUE(qz::AppHooks::shared().user()->eql(UserModels::user())) << "the application reads the same record";

    bool fcmDone = false;
    user->localFcm([&] { fcmDone = true; });  // the desktop channel has no anti-addiction service
    // Checked with no pumping in between, so the callback must have run inside localFcm itself.
    EXPECT_TRUE(fcmDone);
    EXPECT_EQ(UserModels::user()->field("fcm"), 1);
}

// A raw & would end the operator value and start another parameter. The character 测 becomes its
// three UTF-8 bytes E6 B5 8B, the space %20, the & %26 and the = %3D.
TEST_F(UserModelsTest, ServerListQueryValuesArePercentEncoded) {
    qz::ClientInfo::shared().copyFrom({{"channelName", "测 a&b=c"}});
    loadServers();
    EXPECT_EQ(query, "versionNo=0.1.10&operator=%E6%B5%8B%20a%26b%3Dc");
}

// Covers both halves of a login: the server choice, stored at once, and the account fields, which
// come with the reply.
TEST_F(UserModelsTest, LoginToServerStoresTheChoiceLogsInAndTakesTheLoginReply) {
    loadServers();
    UserModels::user()->setUserIdentify("u-42");
    Json seen;
    // Bound before the login starts so the event cannot be missed. The variable stays null until
    // then, which is what the wait below tests.
    UserModels::user()->bind("user_login", [&](const qz::Args& a) { seen = qz::arg<Json>(a, 0); });
    UserModels::user()->loginToServer("3");
    const auto user = UserModels::user();
    // Nothing has been pumped yet, so these fields come from the server list alone. Key 3 is the
    // second entry of the list, and its server_id is 2: key and id are separate values.
    EXPECT_EQ(user->field("server_name"), "02区    青龙2");
    EXPECT_EQ(user->field("server_key"), "3");
    EXPECT_EQ(user->field("server_id"), 2);
    EXPECT_EQ(user->field("server_port"), game.port());
    ASSERT_TRUE(pumpUntil([&] { return !seen.is_null(); }));
    EXPECT_TRUE(servlets.tickets().at(0).tokenOk);
    EXPECT_NE(servlets.tickets()[0].query.find("serverKey=3"), std::string::npos);
    // Fetched again after the event, so the checks read the current record and not the one held
    // since before the reply.
    const auto after = UserModels::user();
    EXPECT_EQ(after->field("name"), "player");
    EXPECT_EQ(after->field("vipLv"), 2);
    EXPECT_EQ(after->field("vipExp"), 350);
    // The wire layout of a role names its maxima maxPhysical and maxPower.
    EXPECT_EQ(after->field("roleList")[0]["maxPhysical"], 20);
    EXPECT_EQ(qz::app().loading_count, 0);

    // A second login of the session does not run the account's one-shot listener again.
    EXPECT_FALSE(SocketController::getInstance()->hasListener(SocketController::kUserLogin));
}

// The list holds only keys 7 and 3. The lookup fails before a socket controller is created, so a
// wrong key leaves no half-open session behind.
TEST_F(UserModelsTest, LoginToAnUnknownKeyIsAnError) {
    loadServers();
    UserModels::user()->setUserIdentify("u-42");
    EXPECT_THROW(UserModels::user()->loginToServer("99"), qz::Error);
    EXPECT_EQ(SocketController::getInstance(), nullptr);
}

// CHANGE comes first for every status in the table. Code 0 adds LOGIN_SUCCESS and code 2 adds
// LOGIN_CANCEL, while another code, or none, adds nothing.
TEST(UserLoginTest, StatusCodesBecomeEvents) {
    struct Case {
        Json status;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {{{"code", 0}, {"msg", "ok"}}, {"CHANGE", "LOGIN_SUCCESS"}},
        {{{"code", 2}}, {"CHANGE", "LOGIN_CANCEL"}},
        {{{"code", 5}}, {"CHANGE"}},
        {{{"msg", "no code"}}, {"CHANGE"}},
    };
    auto& events = qz::UserLogin::events();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.dump());
        std::vector<std::string> seen;
        // Handles are kept in the order of the names below, so that indexes 0, 1 and 2 match the
        // unbind calls.
        std::vector<qz::Callback> bound;
        for (const char* name : {qz::UserLogin::CHANGE, qz::UserLogin::LOGIN_SUCCESS, qz::UserLogin::LOGIN_CANCEL}) {
            bound.push_back(events.bind(name, [&seen, name, &c](const qz::Args& a) {
                EXPECT_EQ(qz::arg<Json>(a, 0), c.status);
                seen.push_back(name);
            }));
        }
        qz::UserLogin::onStatus(c.status);
        EXPECT_EQ(seen, c.events);
        // The listeners refer to this pass's local list, and the event source is shared, so they
        // must be gone before the pass ends.
        events.unbind(qz::UserLogin::CHANGE, bound[0]);
        events.unbind(qz::UserLogin::LOGIN_SUCCESS, bound[1]);
        events.unbind(qz::UserLogin::LOGIN_CANCEL, bound[2]);
    }
}

}  // namespace
