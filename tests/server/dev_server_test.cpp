/*
 * Tests the development server with the real client code and with bare sockets, on loopback. The
 * address and fixture-file tests call the parsers directly and check their error texts.
 * DevServerTest keeps a server inside the test process: the client's account store fetches the
 * server list over HTTP, logs in and then speaks to the game port, with pumpUntil or the server's
 * own wait calls driving both ends. DevServerProgramTest starts the built program as a child and
 * judges it by output and exit code. Paths such as src and res/config are relative, so the
 * checkout's root must be the working directory.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "lib/Entry.h"
#include "models/UserModels.h"
#include "net/GameSocket.h"
#include "net/ServiceHelper.h"
#include "sdk/ClientInfo.h"
#include "server/DevServer.h"
#include "server/FixtureFiles.h"
#include "server/LoopbackListener.h"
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
    // The code and key given to dev must equal those copied into ClientInfo, because the login
    // ticket is checked with them. Port 0 asks for a free port, so the client's address can only
    // be put together once dev exists.
    DevServerTest()
        : GameServerTest("qz_devserver_"),
          dev({0, "/backstage/", "test", "5e9fdcc59d4762efa"}, [this](const std::string& line) {
              std::lock_guard lock(linesMutex);
              lines.push_back(line);
          }) {
        qz::ClientInfo::shared().copyFrom({{"channelName", "test"}, {"private_key", "5e9fdcc59d4762efa"}});
        qz::ClientInfo::shared().setUpdateServer("http://127.0.0.1:" + std::to_string(dev.httpPort()) + "/backstage/");
        dev.game().pollFromFrames();
        UserModels::setup();
    }
    ~DevServerTest() override {
        UserModels::unload();
        // loginAs fetches the list only when this value is null. A list left over would send the
        // next test to the ports of a server that is gone.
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
        // The system completes the handshake for a listening socket, so this blocking call returns
        // before the server has accepted. EXPECT is used because ASSERT can only stand in
        // functions that return void.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
    static void write(int fd, const std::vector<std::uint8_t>& bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into a failed check, where SIGPIPE
        // would end the whole test program. A short send fails as well.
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
        // Subscribed before the login starts, so the reply can't be missed. If none comes within
        // pumpUntil's 600 frames, the check below fails and the caller gets null.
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
    // Declared last because its logger writes to lines under linesMutex: members are destroyed in
    // reverse order, so the server goes first while both still exist.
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

    // The whole log is compared, in order: list, ticket, then game login. An extra or repeated
    // request fails the test too.
    const std::vector<std::string> expected = {"http GET /backstage/serverListServlet -> 200",
                                               "http GET /loginServlet -> 200",
                                               "game #1 LOGIN.userLoginFromGameClient"};
    EXPECT_EQ(logged(), expected);
}

TEST_F(DevServerTest, ATypedAccountStartsWithNoRoleAndKeepsTheRolesItCreates) {
    EXPECT_EQ(loginAs("u-1")["roleList"], Json::array());
    Json created;
    // Goes out on the session that loginAs left open. Either the reply or the error lands in
    // created, so the wait below ends in both cases and is_object tells them apart.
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
    // Drops the session while dev still runs. The base fixture does this too, but its destructor
    // starts only after dev has been destroyed.
    qz::SocketController::destroyInstance();
}

TEST_F(DevServerTest, BadRequestsEndNoMoreThanTheirOwnConnection) {
    // A frame that announces more than the server reads: that connection ends.
    const int greedy = connectToGame();
    write(greedy, {0x00, 0x00, 0x20, 0x00});  // 2 MiB, little-endian
    // The count stays at 1 after the connection has ended, so both conditions together mean
    // accepted and then closed, not merely not yet arrived.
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
    // One for the oversized frame and three from this client, which matches the four log lines
    // expected below. The connection must outlive all three refusals.
    ASSERT_TRUE(dev.game().waitForRequests(4));
    EXPECT_TRUE(dev.game().clientOpen());
    ::close(client);

    const std::vector<std::string> expected = {"game #1 a malformed request", "game #2 ROLE.roleEnterGame",
                                               "game #2 LOGIN.userLoginFromGameClient", "game #2 a malformed request"};
    EXPECT_EQ(logged(), expected);
}

TEST_F(DevServerTest, ARequestWithoutAFixtureIsLoggedAndRefusedWithACode) {
    loginAs("u-1");
    Json refused;
    qz::Session::current()->send("BAG.moneyExtend", Json::object(),
                                 [&](const Json& error, const Json&) { refused = error; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return !refused.is_null(); }));
    EXPECT_EQ(refused, gameserver::FixtureFiles::kNoFixture);
    const auto lines = logged();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "no fixture for BAG.moneyExtend: refused with 404"), lines.end());
    qz::SocketController::destroyInstance();
}

TEST_F(DevServerTest, AFixtureFileAnswersAServiceNoHandlerServes) {
    const auto folder = std::filesystem::temp_directory_path() / ("qz_fixture_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the server is built.
    std::ofstream(folder / "ROLE.sign.json") << R"({"message": 1, "isSign": 0, "signNum": 3})";
    std::ofstream(folder / "ROLE.getUserRole.json") << R"({"message": 1, "roleList": []})";
    // A server without a folder has no answer for ROLE.sign. This gives the later check its
    // meaning: only the file can have added the service.
    ASSERT_FALSE(dev.game().handles("ROLE.sign"));
    gameserver::DevServer withFiles({0, "/backstage/", "test", "5e9fdcc59d4762efa", folder.string()}, {});
    // The folder goes before the first request, so the answers must come from what the constructor
    // read and not from the disk.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(withFiles.game().handles("ROLE.sign"));

    // A plain client asks for it first, then for a service whose handler keeps it (no file is used).
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(withFiles.gamePort()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const char* service : {"ROLE.sign", "ROLE.getUserRole"}) {
        const auto info = qz::ServiceHelper::getMeta(service);
        write(fd, qz::GameSocket::requestFrame(Json::array({info.group->id, info.event->id, Json::array()})));
    }
    ASSERT_TRUE(withFiles.game().waitForRequests(2));
    std::vector<std::uint8_t> answer(1 << 16);
    std::size_t got = 0;
    // withFiles was not told to poll from frames, so it is pumped by hand. 50 rounds of at most 20
    // ms limit the wait to about a second.
    for (int i = 0; i < 50 && got < 8; ++i) {
        withFiles.game().pump();
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 20) > 0)
            got += static_cast<std::size_t>(::recv(fd, answer.data() + got, answer.size() - got, 0));
    }
    ::close(fd);
    ASSERT_GE(got, 4u);
    // The answer's length comes with the highest byte first, unlike the length of a request: 00 00
    // 01 02 gives 256 + 2 = 258. The four length bytes are not counted in it.
    const std::uint32_t size = (std::uint32_t(answer[0]) << 24) | (std::uint32_t(answer[1]) << 16) |
                               (std::uint32_t(answer[2]) << 8) | std::uint32_t(answer[3]);
    EXPECT_EQ(std::vector<std::uint8_t>(answer.begin(), answer.begin() + 4 + size),
              withFiles.game().frame("ROLE.sign", {{"message", 1}, {"isSign", 0}, {"signNum", 3}}));
}

// The request services that no part of the client sends yet; every other one needs a fixture.
const std::set<std::string> kNotSentYet = {
    "BAG.moneyExtend",
    "LOGIN.userReLoginFromGameClient",
    "MALL.buyMysticalShopOutfit",
    "MERCENARY.openRecruitUI",
    "MERCENARY.recruit",
    "MERCENARY.upDestiny",
    "ROLE.getLevelAward",
    "ROLE.getLoginAward",
    "ROLE.getOnlineAward",
    "ROLE.sign",
    "TASK.getDailyTaskAward",
    "TREASURE.buyTreasureBox",
    "TREASURE.openTreasureBox",
    "TREASURE.openTreasureBoxUI",
};

// Every "GROUP.event" text in the client's sources.
std::set<std::string> servicesNamedInTheClient() {
    std::set<std::string> named;
    // Matches only a complete quoted text: upper-case group, a dot, then letters or digits.
    // "ROLE.sign" gives ROLE.sign, while a name put together at run time is not found.
    const std::regex literal("\"([A-Z]+\\.[A-Za-z0-9]+)\"");
    // Throws when src isn't under the working directory, so a run from the wrong place fails and
    // does not pass with an empty set.
    for (const auto& entry : std::filesystem::recursive_directory_iterator("src")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        // The iterator keeps pointers into source, which therefore must be a named string that
        // outlives the loop.
        for (auto it = std::sregex_iterator(source.begin(), source.end(), literal); it != std::sregex_iterator(); ++it)
            named.insert((*it)[1]);
    }
    return named;
}

TEST_F(DevServerTest, EveryRequestServiceHasAFixtureOrIsSentByNoPartYet) {
    const std::set<std::string> named = servicesNamedInTheClient();
    std::size_t served = 0;
    for (const auto& [groupName, group] : dev.game().schema().groups()) {
        for (const auto& [eventName, event] : group.events) {
            // Events with this prefix are not request services, and the fixture reader refuses a
            // file for one, so they need no handler.
            if (eventName.rfind("callFromServer", 0) == 0) continue;
            const std::string service = groupName + "." + eventName;
            if (dev.game().handles(service)) {
                ++served;
                continue;
            }
            // An unserved service must meet two conditions: the client doesn't name it, and the
            // list carries it. A service newly added to the schema thus fails until it gets a
            // fixture or an entry.
            EXPECT_FALSE(named.count(service)) << service << " is sent by the client and has no fixture";
            EXPECT_TRUE(kNotSentYet.count(service))
                << service << " has no fixture and is not on the list of services no part sends yet";
        }
    }
    // Without this floor an empty schema would get through the loops with nothing checked.
    EXPECT_GT(served, 40u);
    EXPECT_TRUE(dev.game().handles("LOGIN.heart"));  // sent by the protocol client, not by name
}

TEST(FixtureFiles, AFileThatCannotServeIsRefusedNamingTheFileAndTheFault) {
    struct Case {
        const char* file;
        const char* text;
        const char* fault;
    };
    const std::vector<Case> cases = {
        {"VIP.openVip.json", "{\"message\": 1,", "is not JSON"},
        {"VIP.openVip.json", "[1, 2]", "is not a record with a message"},
        {"VIP.openVip.json", "{\"vipLv\": 1}", "is not a record with a message"},
        {"VIP.openVip.json", "{\"message\": 1, \"nonsense\": 2}", "VIP.openVip sends no field \"nonsense\""},
        {"VIP.openVip.json", "{\"message\": 1, \"roleCoin\": 0}", "\"roleCoin\" is a currency field"},
        {"NOPE.openVip.json", "{\"message\": 1}", "\"NOPE.openVip\" is no request service"},
        {"FIGHT.callFromServer100.json", "{\"message\": 1}", "is no request service"},
    };
    const auto folder = std::filesystem::temp_directory_path() / ("qz_fixtures_" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        // Each row starts with an empty folder. A file left from the row before would be there to
        // read too and could raise its fault in place of the new one.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / c.file) << c.text;
        try {
            gameserver::FixtureFiles::read(folder.string(), qz::ServiceMeta::shared());
            ADD_FAILURE() << c.text << " was taken";
        } catch (const qz::Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find((folder / c.file).string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }
    std::filesystem::remove_all(folder);
    // The shipped files, when there are any, are all taken.
    EXPECT_NO_THROW(gameserver::FixtureFiles::read(gameserver::FixtureFiles::kFolder, qz::ServiceMeta::shared()));
}

// The program run as scripts/run runs it, from a checkout of its own whose settings name a free port.
class DevServerProgramTest : public ::testing::Test {
protected:
    struct Child {
        pid_t pid = -1;
        int out = -1;
        std::string seen;
    };

    DevServerProgramTest()
        : root(std::filesystem::temp_directory_path() / ("qz_devprogram_" + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(root);
        fs::create_directories(root / "res/config");
        fs::create_directories(root / "res/protocol");
        fs::copy("res/config/channels.json", root / "res/config/channels.json");
        fs::copy("res/protocol/services.json", root / "res/protocol/services.json");
        std::ofstream(root / "res/config/channel_keys.json") << "{\"com.drolm.player.test\": \"9a8b7c6d5e4f3a2b1\"}";
        choosePort();
    }
    // Names a port that was free a moment ago in the checkout's settings. Other tests running beside
    // this one may take it in between (as the source port of a connection), so a start that finds it
    // taken chooses again.
    void choosePort() {
        auto probe = gameserver::LoopbackListener::open("probe", 0, 1);
        port = probe.port;
        ::close(probe.fd);
        Json build = Json::parse(std::ifstream("res/config/build.json"));
        build["G_UPDATESERVER"] = "http://127.0.0.1:" + std::to_string(port) + "/backstage/";
        std::ofstream(root / "res/config/build.json") << build.dump();
    }
    // Starts the first server, choosing another port while the chosen one turns out taken.
    bool startListening() {
        // A taken port is worth a new try, up to five in all. Any other failure returns at once
        // and leaves the child in first, so the test can show its output.
        for (int attempt = 0; attempt < 5; ++attempt) {
            first = start();
            if (readUntil(first, "listening")) return true;
            if (first.seen.find("Address already in use") == std::string::npos) return false;
            // Reaps the failed child before first is overwritten, as its pid would be lost after
            // that. Clearing first also drops the closed descriptor, which the destructor would
            // otherwise close again.
            exitCode(first);
            ::close(first.out);
            first = Child{};
            choosePort();
        }
        return false;
    }
    ~DevServerProgramTest() override {
        for (Child* child : {&first, &second}) {
            // waitpid gives 0 only for a child that still runs. For one that exitCode has already
            // reaped it gives -1, so no signal goes to a pid that the system may have handed to
            // another process.
            if (child->pid > 0 && ::waitpid(child->pid, nullptr, WNOHANG) == 0) {
                ::kill(child->pid, SIGKILL);
                ::waitpid(child->pid, nullptr, 0);
            }
            if (child->out >= 0) ::close(child->out);
        }
        std::filesystem::remove_all(root);
    }
    Child start() const {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        Child child;
        child.pid = ::fork();
        // Standard output and errors both go into the pipe. If the program can't be started, _exit
        // leaves with 127 without running the test program's exit handlers. The parent closes its
        // write end, because readUntil would otherwise never see the end of the output.
        if (child.pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::execl(QZ_DEVSERVER, QZ_DEVSERVER, root.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        child.out = fds[0];
        return child;
    }
    // Reads the child's output until `text` shows or the output ends (10 s at most).
    static bool readUntil(Child& child, const std::string& text) {
        char buffer[4096];
        // Each round adds 100, whether data came or not, so there are at most 100 rounds. The
        // search covers all text collected, so a match split between two reads is found.
        for (int waited = 0; child.seen.find(text) == std::string::npos && waited < 10000; waited += 100) {
            pollfd ready{child.out, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            const ssize_t n = ::read(child.out, buffer, sizeof buffer);
            if (n <= 0) break;
            child.seen.append(buffer, static_cast<std::size_t>(n));
        }
        return child.seen.find(text) != std::string::npos;
    }
    static int exitCode(const Child& child) {
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        // A child ended by a signal has no exit code and gives -1. The wait above also reaps the
        // child, so call this once per child.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path root;
    int port = 0;
    Child first;
    Child second;
};

TEST_F(DevServerProgramTest, ListensRefusesABusyPortNamingItAndStopsOnSigterm) {
    ASSERT_TRUE(startListening()) << first.seen;
    EXPECT_NE(first.seen.find("http://127.0.0.1:" + std::to_string(port) + "/backstage/"), std::string::npos);

    second = start();
    EXPECT_TRUE(readUntil(second, "127.0.0.1:" + std::to_string(port))) << second.seen;
    // rfind with position 0 tests for a prefix: the message must open the output, with nothing
    // printed before it.
    EXPECT_EQ(second.seen.rfind("devserver: ", 0), 0u) << second.seen;
    EXPECT_EQ(exitCode(second), 1);

    ::kill(first.pid, SIGTERM);
    EXPECT_TRUE(readUntil(first, "stopped by SIGTERM")) << first.seen;
    // SIGTERM left to its default would give -1 here, so 0 shows that the program handled the
    // signal and ended normally.
    EXPECT_EQ(exitCode(first), 0);
    // The key it checks tickets with is never shown.
    EXPECT_EQ(first.seen.find("9a8b7c6d5e4f3a2b1"), std::string::npos);
}

}  // namespace
