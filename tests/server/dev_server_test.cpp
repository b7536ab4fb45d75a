#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "lib/Entry.h"
#include "models/UserModels.h"
#include "sdk/ClientInfo.h"
#include "server/DevServer.h"
#include "server/UpdateServerAddress.h"
#include "support/FramePump.h"
#include "support/GameServerTest.h"

namespace {

using gameserver::UpdateServerAddress;
using qz::Json;
using qz::UserModels;

TEST(UpdateServerAddress, TakesThePortAndPathOfALoopbackAddressOnly) {
    struct Case {
        const char* url;
        int port;
        const char* path;
    };
    const std::vector<Case> taken = {
        {"http://127.0.0.1:8080/backstage/", 8080, "/backstage/"},
        {"http://localhost:9001/backstage", 9001, "/backstage/"},
        {"http://127.0.0.1/", 80, "/"},
        {"http://127.0.0.1:8080", 8080, "/"},
    };
    for (const Case& c : taken) {
        const auto address = UpdateServerAddress::parse(c.url);
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.basePath, c.path) << c.url;
    }
    struct Refused {
        const char* url;
        const char* why;
    };
    const std::vector<Refused> refused = {
        {"", "not an http:// address"},
        {"https://127.0.0.1:8080/backstage/", "not an http:// address"},
        {"http://update-dev.quorvel.invalid:8080/backstage/", "loopback only, not on \"update-dev.quorvel.invalid\""},
        {"http://0.0.0.0:8080/", "loopback only"},
        {"http://127.0.0.1:80a/", "\"80a\" is not a port number"},
        {"http://127.0.0.1:0/", "\"0\" is not a port number"},
        {"http://127.0.0.1:99999/", "\"99999\" is not a port number"},
        {"http://127.0.0.1:/", "\"\" is not a port number"},
        {"http://127.0.0.1:8080/backstage/?x=1", "a query has no place in it"},
    };
    for (const Refused& c : refused) {
        try {
            UpdateServerAddress::parse(c.url);
            ADD_FAILURE() << c.url << " was taken";
        } catch (const qz::Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(std::string("G_UPDATESERVER \"") + c.url + "\""), std::string::npos) << what;
            EXPECT_NE(what.find(c.why), std::string::npos) << what;
        }
    }
}

// The development server on free ports, with a channel code and key of its own, and the client's
// account store pointed at it as at the update server.
struct DevServerTest : testsupport::GameServerTest {
    DevServerTest()
        : GameServerTest("qz_devserver_"),
          dev({0, "/backstage/", "test", "5e6f7a8b9c0d1e2f3"}, [this](const std::string& line) {
              std::lock_guard lock(linesMutex);
              lines.push_back(line);
          }) {
        qz::ClientInfo::shared().copyFrom({{"channelName", "test"}, {"private_key", "5e6f7a8b9c0d1e2f3"}});
        qz::ClientInfo::shared().setUpdateServer("http://127.0.0.1:" + std::to_string(dev.httpPort()) + "/backstage/");
        dev.game().pollFromFrames();
        UserModels::setup();
    }
    ~DevServerTest() override {
        UserModels::unload();
        qz::G_serverInfo() = Json();
        qz::ClientInfo::shared().reset();
    }
    std::vector<std::string> logged() {
        std::lock_guard lock(linesMutex);
        return lines;
    }

    std::mutex linesMutex;
    std::vector<std::string> lines;
    gameserver::DevServer dev;
};

TEST_F(DevServerTest, ServesTheListOfItsOwnGamePortAndLogsInTheDesktopChannel) {
    bool listed = false;
    UserModels::user()->loadServerList([&](bool error, const Json&) { listed = !error; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return listed; }));
    const Json& servers = qz::G_serverInfo()["servers"];
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0]["domain"], "127.0.0.1");
    EXPECT_EQ(servers[0]["port"], dev.gamePort());
    EXPECT_EQ(servers[0]["httpPort"], dev.httpPort());

    // The ticket is checked with the channel's own key, then the game login goes over the TCP port.
    UserModels::user()->setUserIdentify("u-1");
    Json reply;
    UserModels::user()->bind("user_login", [&](const qz::Args& a) { reply = qz::arg<Json>(a, 0); });
    UserModels::user()->loginToServer(servers[0]["serverKey"].get<std::string>());
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return !reply.is_null(); }));
    EXPECT_EQ(reply["name"], "player");

    const std::vector<std::string> expected = {"http GET /backstage/serverListServlet -> 200",
                                               "http GET /loginServlet -> 200",
                                               "game #1 LOGIN.userLoginFromGameClient"};
    EXPECT_EQ(logged(), expected);
}

}  // namespace
