#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "lib/Entry.h"
#include "models/UserModels.h"
#include "net/GameSocket.h"
#include "net/ServiceHelper.h"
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
    // A plain client connection to the game port (blocking; the server is pumped in between).
    int connectToGame() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(dev.gamePort()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
    static void write(int fd, const std::vector<std::uint8_t>& bytes) {
        EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // The game login's reply for a typed account, on a session of its own.
    Json loginAs(const std::string& uid) {
        qz::SocketController::destroyInstance();
        if (qz::G_serverInfo().is_null()) {
            bool listed = false;
            UserModels::user()->loadServerList([&](bool error, const Json&) { listed = !error; });
            EXPECT_TRUE(testsupport::pumpUntil(clock, [&] { return listed; }));
        }
        UserModels::user()->setUserIdentify(uid);
        Json reply;
        UserModels::user()->one("user_login", [&](const qz::Args& a) { reply = qz::arg<Json>(a, 0); });
        UserModels::user()->loginToServer(qz::G_serverInfo()["servers"][0]["serverKey"].get<std::string>());
        EXPECT_TRUE(testsupport::pumpUntil(clock, [&] { return !reply.is_null(); })) << uid;
        return reply;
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

TEST_F(DevServerTest, ATypedAccountStartsWithNoRoleAndKeepsTheRolesItCreates) {
    EXPECT_EQ(loginAs("u-1")["roleList"], Json::array());
    Json created;
    qz::Session::current()->send(
        "ROLE.createUserRole", {{"name", "甲"}, {"avatar", 1}},
        [&](const Json& error, const Json& reply) { created = error == false ? reply : error; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return !created.is_null(); }));
    ASSERT_TRUE(created.is_object()) << created;
    EXPECT_EQ(created["role"][0]["name"], "甲");

    // Another account has none of them; the first one finds its role at its next login.
    EXPECT_EQ(loginAs("u-2")["roleList"], Json::array());
    const Json again = loginAs("u-1")["roleList"];
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["id"], created["role"][0]["id"]);
    EXPECT_EQ(again[0]["avatar"], 1);
    qz::SocketController::destroyInstance();
}

TEST_F(DevServerTest, BadRequestsEndNoMoreThanTheirOwnConnection) {
    // A frame that announces more than the server reads: that connection ends.
    const int greedy = connectToGame();
    write(greedy, {0x00, 0x00, 0x20, 0x00});  // 2 MiB, little-endian
    ASSERT_TRUE(dev.game().waitUntil([&] { return dev.game().connections() == 1 && !dev.game().clientOpen(); }));
    ::close(greedy);

    // Requests short of their arguments, or with a ticket of the wrong kind, are answered as refused.
    const int client = connectToGame();
    const auto request = [](const char* service, const Json& args) {
        const auto info = qz::ServiceHelper::getMeta(service);
        return qz::GameSocket::requestFrame(Json::array({info.group->id, info.event->id, args}));
    };
    write(client, request("ROLE.roleEnterGame", Json::array()));
    write(client, request("LOGIN.userLoginFromGameClient", Json::array({5})));
    write(client, qz::GameSocket::requestFrame(Json::array({1, 2, "no argument array"})));
    ASSERT_TRUE(dev.game().waitForRequests(4));
    EXPECT_TRUE(dev.game().clientOpen());
    ::close(client);

    const std::vector<std::string> expected = {"game #1 a malformed request", "game #2 ROLE.roleEnterGame",
                                               "game #2 LOGIN.userLoginFromGameClient", "game #2 a malformed request"};
    EXPECT_EQ(logged(), expected);
}

}  // namespace
