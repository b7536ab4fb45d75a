/*
 * Runs SocketController against a local test server and checks the whole life of a session. A
 * login fetches a ticket over HTTP, connects by TCP and sends the game login; once a role is
 * entered, a login after a lost connection also enters that role again before waiting requests go
 * out. Dialogs, message codes and the making and ending of the dispatcher go through hooks that
 * the fixture records. Nearly all tests also follow the application's loading_count, since each
 * raise has to be taken back on success, failure and destruction alike. Nothing moves unless the
 * virtual clock is pumped or advanced.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Model.h"
#include "lib/Session.h"
#include "platform/Md5.h"
#include "platform/NativeAlert.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "sdk/Utils.h"
#include "sdk/UtilsPlayer.h"
#include "support/ClientTest.h"
#include "support/FramePump.h"
#include "support/GameServerServlets.h"
#include "support/GameServerTest.h"
#include "support/Loopback.h"

namespace {

namespace fs = std::filesystem;
using qz::App;
using qz::Json;
using qz::SocketController;
using testsupport::GameServerServlets;
using Exchange = testsupport::TestGameServer::Exchange;
using State = SocketController::State;
using Strings = std::vector<std::string>;

// The current role, as the role store hands it to the application.
class Role : public qz::Model<Role> {};

// One network dialog as the session asked for it. An empty `retry` means that the dialog offers no
// new attempt.
struct NetAlert {
    std::string text;
    std::function<void()> retry;
};

// The application object on the virtual clock, the test game server (HTTP servlets and TCP
// services) polled from the frames, and the session's dialogs and dispatcher recorded.
struct SessionTest : testsupport::GameServerTest {
    // The hooks are shared by all sessions and hold `this`, so they are set before a test makes
    // its session and taken away in the destructor.
    SessionTest() : GameServerTest("qz_session_") {
        auto& hooks = SocketController::hooks();
        hooks.alert = [this](const std::string& text) { alerts.push_back(text); };
        hooks.netOffAlert = [this](const std::string& text, std::function<void()> retry) {
            netAlerts.push_back({text, std::move(retry)});
        };
        hooks.message = [this](const Json& code) { codes.push_back(code); };
        hooks.initMainController = [this] { ++dispatchersMade; };
        hooks.destroyMainController = [this] { ++dispatchersEnded; };
        // Asked when a connection closes, not when the hook is set, so a test can raise the flag
        // in the middle of a session.
        hooks.otherLogin = [this] { return otherLogin; };
    }
    ~SessionTest() override {
        // The hooks reach this fixture: they go before the session is ended.
        SocketController::hooks() = {};
        // This is static and outlives the fixture, so it is emptied too and the next test starts
        // without it.
        qz::UtilsPlayer::setSendOrign(nullptr);
    }

    // The session needs two ports: httpPort for the ticket request and port for the TCP
    // connection. Tests copy these options and spoil one field to make a single step fail.
    Json options(const std::string& serverKey = GameServerServlets::kServerKey) const {
        return {{"host", "127.0.0.1"},
                {"port", game.port()},
                {"httpPort", http.port()},
                {"serverKey", serverKey},
                {"partner", GameServerServlets::kPartner},
                {"private_key", GameServerServlets::kPrivateKey},
                {"fcm", 1},
                {"user_identify", "u-42"}};
    }
    static App& app() { return qz::app(); }
    // Use it only while a session exists: after destroyInstance() the pointer is null.
    static SocketController& session() { return *SocketController::getInstance(); }

    // Long enough for the 15 s connect time-out.
    bool pumpUntil(const std::function<bool()>& done) { return testsupport::pumpUntil(clock, done, 1200); }
    // A first login, the account's hand-off of the spinner played by the test.
    void loginFully(const Json& opts) {
        SocketController& s = SocketController::init(opts);
        // Stands in for the account, which takes back the one loading count that a first login
        // leaves raised. It has to be bound before login(), and after it loading_count is 0.
        s.one(SocketController::kUserLogin, [] { qz::app().hideLoading(); });
        s.login();
        ASSERT_TRUE(pumpUntil([&] { return s.state() == State::InGame; }));
    }
    void loginFully() { loginFully(options()); }
    // From now on the application has a role in the game.
    void enterRole() {
        // From here a new login no longer stops at the game login: it also sends
        // ROLE.roleEnterGame with role id 1001.
        Role::setup("RoleModels", {"name"});
        role = Role::create({{"id", 1001}, {"name", "赵子龙"}});
        qz::AppHooks::shared().curRole = [this] { return qz::RecordPtr(role); };
        qz::AppHooks::shared().hasLoginedRole = [] { return true; };
    }
    // Counts what reached the server, so a request that is still held or was dropped does not
    // show.
    std::size_t count(const std::string& service) const {
        std::size_t n = 0;
        for (const auto& s : servlets.services()) n += s == service;
        return n;
    }

    std::shared_ptr<Role> role;

    Strings alerts;
    std::vector<NetAlert> netAlerts;
    std::vector<Json> codes;
    int dispatchersMade = 0;
    int dispatchersEnded = 0;
    bool otherLogin = false;
};

TEST(Md5Test, HexDigestsOfKnownTexts) {
    EXPECT_EQ(platform::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(platform::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // printf 'a\0b' | md5sum: the bytes after a NUL count.
    EXPECT_EQ(platform::md5Hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
    // If the digest stopped at the NUL, as a C string does, the two texts would give the same
    // result.
    EXPECT_NE(platform::md5Hex(std::string("a\0b", 3)), platform::md5Hex("a"));
}

// The server side of the tests works the token out by itself, so a change to either the fields or
// their order shows here. The 32 characters are an MD5 digest in hex.
TEST(SessionTokenTest, TokenIsTheDigestOfTheJoinedFieldsAndThePrivateKeyDigest) {
    const std::string token = SocketController::makeToken("u-42", "desktop", "1700000000123", "7", "0a1b2c3d4e5f60718");
    EXPECT_EQ(token, GameServerServlets::expectedToken("u-42", "desktop", "1700000000123", "7", "0a1b2c3d4e5f60718"));
    EXPECT_EQ(token.size(), 32u);
    // The order of the fields matters to the server.
    EXPECT_NE(token, SocketController::makeToken("desktop", "u-42", "1700000000123", "7", "0a1b2c3d4e5f60718"));
}

TEST_F(SessionTest, FullLoginSignsTheTicketRequestAndLogsInBeforeAnythingElse) {
    Json opts = options();
    opts["user_identify"] = "a b&c";
    SocketController& s = SocketController::init(opts);
    EXPECT_EQ(app().socket, &s);
    // This request gets the login going but is not kept, which is why the services seen by the
    // server below hold the game login alone.
    s.send("ROLE.getUserRole", Json::object());  // no TCP client yet: dropped, starts the login
    int logins = 0;
    s.bind(SocketController::kUserLogin, [&] { ++logins; });
    ASSERT_TRUE(pumpUntil([&] { return s.state() == State::InGame; }));
    const auto tickets = servlets.tickets();
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_TRUE(tickets[0].tokenOk);
    // The user's "a b&c" has to arrive as "a%20b%26c"; a bare "&" would end the uid field and
    // start another one.
    EXPECT_NE(tickets[0].query.find("uid=a%20b%26c&time=17000000000"), std::string::npos) << tickets[0].query;
    EXPECT_NE(tickets[0].query.find("&serverKey=7&partner=desktop&fcm=1"), std::string::npos);
    EXPECT_EQ(servlets.services(), Strings{"LOGIN.userLoginFromGameClient"});
    // The ticket ties the two steps together: the session id handed out over HTTP is the one the
    // game login presents over TCP.
    EXPECT_EQ(game.requests()[0].record["sessionId"], tickets[0].sessionid);
    EXPECT_EQ(s.socket().ticket(), tickets[0].sessionid);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(s.login_count(), 1);
    EXPECT_FALSE(s.logining());
    EXPECT_EQ(dispatchersMade, 1);
    EXPECT_EQ(app().loading_count, 1);  // the account's onLogin takes it back
    EXPECT_TRUE(console.contains("connect server."));
    EXPECT_TRUE(console.contains("login to server."));
    // Never in the log: the key, the token, the query, the ticket.
    for (const std::string& secret : {std::string(GameServerServlets::kPrivateKey), tickets[0].query,
                                      tickets[0].query.substr(tickets[0].query.find("token=") + 6, 32),
                                      std::string("uid="), tickets[0].sessionid}) {
        EXPECT_FALSE(console.contains(secret)) << secret;
    }
}

TEST_F(SessionTest, LoginedServersKeepsEachKeyOnceMostRecentLast) {
    // No server has been logged in to yet, so the given default comes back.
    EXPECT_EQ(defaults->getStringForKey(SocketController::kLoginedServers, "absent"), "absent");
    std::vector<std::string> seen;
    // The list outlives the session that wrote it. Server 7 gives "7", server 3 is added behind it
    // as "7,3", and the second login to 7 moves that key to the end, "3,7", instead of listing it
    // twice.
    for (const char* key : {"7", "3", "7"}) {
        SocketController::destroyInstance();
        loginFully(options(key));
        seen.push_back(defaults->getStringForKey(SocketController::kLoginedServers));
    }
    EXPECT_EQ(seen, (Strings{"7", "7,3", "3,7"}));
}

TEST_F(SessionTest, SendsWithoutATcpClientStartOneLoginAndNeverCallBack) {
    SocketController& s = SocketController::init(options());
    int called = 0;
    s.send("ROLE.getUserRole", Json::object(), [&](const Json&, const Json&) { ++called; });
    // The second send finds the login already on its way and joins it: one loading count, one
    // ticket. Neither request is kept, and neither callback runs, even after the login succeeds.
    s.send("ROLE.openRoleUI", Json::object(), [&](const Json&, const Json&) { ++called; });
    EXPECT_EQ(app().loading_count, 1);  // the ticket step only
    EXPECT_TRUE(console.contains("reconnect to server"));
    ASSERT_TRUE(pumpUntil([&] { return s.state() == State::InGame; }));
    clock.advance(0.5);
    EXPECT_EQ(servlets.tickets().size(), 1u);
    EXPECT_EQ(servlets.services(), Strings{"LOGIN.userLoginFromGameClient"});
    EXPECT_EQ(called, 0);
}

TEST_F(SessionTest, NoLoadingLeavesTheCountAndNeverReachesTheWire) {
    game.replyWith("BAG.openBag", {{"message", 1}});
    loginFully();
    ASSERT_EQ(app().loading_count, 0);
    // Both callbacks should see 0: the quiet request never raised the count, and the other one's
    // raise is taken back before its callback.
    std::vector<int> during;  // the count as each callback sees it
    const auto note = [&](const Json&, const Json&) { during.push_back(app().loading_count); };
    session().send("BAG.openBag", {{"bagType", 2}, {"no_loading", true}}, note);
    EXPECT_EQ(app().loading_count, 0);
    ASSERT_TRUE(pumpUntil([&] { return during.size() == 1; }));
    session().send("BAG.openBag", {{"bagType", 3}}, note);
    EXPECT_EQ(app().loading_count, 1);
    ASSERT_TRUE(pumpUntil([&] { return during.size() == 2; }));
    EXPECT_EQ(during, (std::vector<int>{0, 0}));  // lowered before the callback runs
    EXPECT_EQ(app().loading_count, 0);
    // Index 0 is the game login, so index 1 is the first openBag. Its arguments are bagType alone;
    // the flag is taken out on the way.
    EXPECT_EQ(game.requests()[1].args, Json::array({2}));
    // The raw bytes are searched as well, because the parsed arguments would not show the flag if
    // it travelled somewhere else in the frame.
    const auto& raw = game.received();
    EXPECT_EQ(std::string(raw.begin(), raw.end()).find("no_loading"), std::string::npos);
}

TEST_F(SessionTest, GlobalRunsBeforeTheCallbackForErrorsTooAndExtrasComeFirst) {
    game.on("BAG.openBag", [](testsupport::TestGameServer::Exchange& ex) {
        // bagType 1 gets the success code 1, and other values get 9, so one handler serves both
        // the good and the failing request.
        ex.reply({{"message", ex.request.record["bagType"] == 1 ? Json(1) : Json(9)}});
    });
    loginFully();
    Strings order;
    session().bind(SocketController::kGlobal,
                   [&](const qz::Args& a) { order.push_back("Global " + qz::arg<Json>(a, 0)["message"].dump()); });
    // A listener that throws must not keep the callback from running. It is called for both
    // replies, hence the two errors reported below.
    session().bind(SocketController::kGlobal, [](const qz::Args&) -> bool { throw qz::Error("listener failed"); });
    const auto note = [&](const std::string& first, int second, const Json& error, const Json& reply) {
        order.push_back("cb " + first + " " + std::to_string(second) + " " + error.dump() + " " + reply.dump());
    };
    session().send("BAG.openBag", {{"bagType", 1}}, note, std::string("me"), 2);
    session().send("BAG.openBag", {{"bagType", 5}}, note, std::string("me"), 3);
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 4; }));
    // For each request "Global" comes first, then the callback with its extras, the error and the
    // reply. The error is false for message 1 and the code itself, 9, for the other.
    EXPECT_EQ(order, (Strings{"Global 1", "cb me 2 false {\"message\":1}", "Global 9", "cb me 3 9 {\"message\":9}"}));
    EXPECT_EQ(codes, std::vector<Json>{9});
    EXPECT_EQ(errors.size(), 2u);  // the failing listener, reported, stopped nothing
    EXPECT_EQ(app().loading_count, 0);
}

TEST_F(SessionTest, CloseMidRequestLogsInAgainReentersAndSendsTheWaitingRequestsOnce) {
    loginFully();
    enterRole();
    const int base = app().loading_count;
    // The server closes the connection on this request instead of answering it, so the request is
    // in flight when the session loses its client.
    servlets.dropNext("ROLE.openRoleUI");
    Strings replies;
    session().send("ROLE.openRoleUI", Json::object(), [&](const Json& e, const Json& r) {
        replies.push_back("first " + e.dump() + " " + r["name"].dump());
    });
    // Either state will do, since both mean that the new login has begun and is not finished. A
    // request sent now must wait rather than go out or be dropped.
    ASSERT_TRUE(
        pumpUntil([&] { return session().state() == State::Ticket || session().state() == State::Connecting; }));
    EXPECT_EQ(dispatchersEnded, 1);
    // Sent while the new login is being made: waits, then goes out behind the first.
    session().send("ROLE.getUserRole", Json::object(), [&](const Json& e, const Json& r) {
        replies.push_back("second " + e.dump() + " " + std::to_string(r["roleList"].size()));
    });
    ASSERT_TRUE(pumpUntil([&] { return replies.size() == 2; }));
    clock.advance(0.5);
    EXPECT_EQ(replies, (Strings{"first false \"赵子龙\"", "second false 1"}));
    EXPECT_EQ(servlets.tickets().size(), 2u);
    // openRoleUI is listed twice: once when it was dropped and once when it was sent again. The
    // second time it comes after the new game login and the role's entry, and getUserRole follows
    // it, so the order of sending is kept.
    EXPECT_EQ(servlets.services(),
              (Strings{"LOGIN.userLoginFromGameClient", "ROLE.openRoleUI", "LOGIN.userLoginFromGameClient",
                       "ROLE.roleEnterGame", "ROLE.openRoleUI", "ROLE.getUserRole"}));
    // Index 3 is ROLE.roleEnterGame, counted from 0 in the list above.
    EXPECT_EQ(game.requests()[3].record["roleId"], 1001);
    EXPECT_EQ(session().login_count(), 2);
    EXPECT_EQ(dispatchersMade, 2);
    EXPECT_EQ(app().loading_count, base);
    EXPECT_TRUE(console.contains("onConnectClose"));
}

TEST_F(SessionTest, NetworkAlertOffersRetryOnlyAfterASuccessfulLogin) {
    Json opts = options();
    // Nothing listens on this port, so the attempt already fails at the ticket.
    opts["httpPort"] = testsupport::closedPort();
    SocketController& s = SocketController::init(opts);
    s.login();
    ASSERT_TRUE(pumpUntil([&] { return !netAlerts.empty(); }));
    EXPECT_EQ(netAlerts[0].text, SocketController::kNetAlert);
    // No login has succeeded yet, so the dialog offers no retry.
    EXPECT_FALSE(netAlerts[0].retry);
    EXPECT_EQ(app().loading_count, 0);

    // Another server chosen after the failure is the one used.
    loginFully(options());
    // The ticket answer is spoiled while the session is in the game. Closing the TCP client then
    // starts a new login, which fails on the text that is not JSON.
    servlets.ticketBody("<html>down</html>");
    game.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return netAlerts.size() == 2; }));
    EXPECT_EQ(netAlerts[1].text, SocketController::kNetAlertRetry);
    ASSERT_TRUE(netAlerts[1].retry);
    EXPECT_EQ(app().loading_count, 0);
    servlets.ticketBody("");
    netAlerts[1].retry();
    ASSERT_TRUE(pumpUntil([&] { return s.state() == State::InGame && s.login_count() == 2; }));
    // One ticket request each for the full login, the spoiled answer and the retry. The very first
    // attempt went to the closed port and never reached the server.
    EXPECT_EQ(servlets.tickets().size(), 3u);
}

TEST_F(SessionTest, CloseAfterTheLoggedInElsewherePushStartsNoLogin) {
    loginFully();
    // With this set, a closed connection ends the session for good; without it the close would
    // start a new login, as in the tests above.
    otherLogin = true;
    game.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return dispatchersEnded == 1; }));
    // A further second, so that a login started late would show as a second ticket.
    clock.advance(1);
    EXPECT_EQ(session().state(), State::Ended);
    EXPECT_EQ(servlets.tickets().size(), 1u);
    EXPECT_FALSE(session().logining());
}

TEST_F(SessionTest, RefusedGameLoginLetsALaterLoginStartAFreshAttempt) {
    servlets.refuseLogins(1);
    SocketController& s = SocketController::init(options());
    s.login();
    ASSERT_TRUE(pumpUntil([&] { return s.state() == State::Refused; }));
    EXPECT_EQ(codes, std::vector<Json>{GameServerServlets::kRefused});
    // logining() has to be false again after the refusal, or the login() below would be taken for
    // part of the running attempt.
    EXPECT_FALSE(s.logining());
    EXPECT_EQ(app().loading_count, 0);
    EXPECT_EQ(s.login_count(), 0);
    s.login();
    ASSERT_TRUE(pumpUntil([&] { return s.state() == State::InGame; }));
    // The second attempt asks for a ticket of its own and does not reuse the one from the refused
    // login.
    EXPECT_EQ(servlets.tickets().size(), 2u);
}

// Each bad answer ends the attempt with its alert, leaves nothing raised and nothing half-logged-in,
// and the next attempt, with the fault gone, logs in.
TEST_F(SessionTest, BadAnswersEndTheAttemptCleanly) {
    // breakIt puts one fault in place and returns the options for the attempt; mend takes the
    // fault away so that the same round can end in a good login. A fault that lies in the options
    // alone needs no mending.
    struct Case {
        const char* name;
        std::function<Json(SessionTest&)> breakIt;  // the options of the failing attempt
        std::function<void(SessionTest&)> mend;
        Strings alerts;
        Strings netAlerts;
        State state;
    };
    const std::vector<Case> cases = {
        {"ticket not JSON",
         [](SessionTest& t) {
             t.servlets.ticketBody("ok");
             return t.options();
         },
         [](SessionTest& t) { t.servlets.ticketBody(""); },
         {},
         {SocketController::kNetAlert},
         State::Created},
        {"ticket without sessionid or message",
         [](SessionTest& t) {
             t.servlets.ticketBody("{\"x\":1}");
             return t.options();
         },
         [](SessionTest& t) { t.servlets.ticketBody(""); },
         {},
         {SocketController::kNetAlert},
         State::Created},
        {"ticket refused",
         [](SessionTest& t) {
             // The server gives a reason here, so its text goes to the plain alert and not to the
             // network dialog.
             t.servlets.refuseTickets("服务器维护中");
             return t.options();
         },
         [](SessionTest& t) { t.servlets.refuseTickets(""); },
         {"服务器维护中"},
         {},
         State::Created},
        {"game login without message",
         [](SessionTest& t) {
             // The TCP login is answered without a code. There is nothing to show, so the attempt
             // ends as Refused with no dialog of either kind.
             t.servlets.refuseLogins(1, true);
             return t.options();
         },
         [](SessionTest&) {},
         {},
         {},
         State::Refused},
        {"HTTP port unreachable",
         [](SessionTest& t) {
             Json o = t.options();
             o["httpPort"] = testsupport::closedPort();
             return o;
         },
         [](SessionTest&) {},
         {},
         {SocketController::kNetAlert},
         State::Created},
        {"TCP port unreachable",
         [](SessionTest& t) {
             Json o = t.options();
             o["port"] = testsupport::closedPort();
             return o;
         },
         [](SessionTest&) {},
         {},
         {SocketController::kNetAlert},
         State::Created},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new session; one left in the game by the case before would not
        // be in state Created after a failed ticket.
        SocketController::destroyInstance();
        alerts.clear();
        netAlerts.clear();
        codes.clear();
        SocketController& s = SocketController::init(c.breakIt(*this));
        s.login();
        ASSERT_TRUE(pumpUntil([&] { return !s.logining(); }));
        // The attempt is over, but a dialog or state change that came a little late would still be
        // caught within these 0.2 s.
        clock.advance(0.2);
        EXPECT_EQ(alerts, c.alerts);
        Strings texts;
        for (const auto& a : netAlerts) texts.push_back(a.text);
        EXPECT_EQ(texts, c.netAlerts);
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ(s.state(), c.state);
        EXPECT_EQ(s.login_count(), 0);
        EXPECT_EQ(dispatchersMade, 0);
        EXPECT_EQ(app().loading_count, 0);
        c.mend(*this);
        // init() on a live session changes its options and keeps the object, so `s` is still good
        // in the lines below.
        SocketController::init(options()).login();
        ASSERT_TRUE(pumpUntil([&] { return s.state() == State::InGame; }));
        // The good login made one dispatcher. Without the reset the next case would not find 0
        // after its failing attempt.
        dispatchersMade = 0;
        app().hideLoading();  // the account's share of the login
    }
}

TEST_F(SessionTest, DeveloperCommandGoesOutAsItsOwnFrame) {
    loginFully();
    // The "%b" in the command gives way to the gold asked for, so a purchase of 60 sends
    // "ets:8797:60:2:68817", with the rest unchanged.
    qz::config().DEV_GOLD_COMMAND = "ets:8797:%b:2:68817";
    qz::UtilsPlayer player;
    player.buy({{"gold", 60}}, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return count("3.0") == 1; }));
    EXPECT_EQ(game.requests().back().args, Json::array({1, "ets:8797:60:2:68817"}));
    EXPECT_TRUE(session().socket().sendQueue().empty());
}

TEST_F(SessionTest, DestroyGivesUpTheRaisedCountAndClearsTheApp) {
    loginFully();
    // An unknown service throws, and it must do so without leaving the loading count raised, since
    // no reply would ever lower it.
    EXPECT_THROW(session().send("BAG.noSuchService", Json::object()), qz::Error);
    EXPECT_EQ(app().loading_count, 0);
    // The handler returns without replying, so both raises are still standing when the session is
    // destroyed, which has to give back exactly these two.
    game.on("BAG.openBag", [](testsupport::TestGameServer::Exchange&) {});  // never answered
    session().send("BAG.openBag", {{"bagType", 1}});
    session().send("BAG.openBag", {{"bagType", 2}});
    EXPECT_EQ(app().loading_count, 2);
    SocketController::destroyInstance();
    EXPECT_EQ(app().loading_count, 0);
    EXPECT_EQ(app().socket, nullptr);
    EXPECT_EQ(SocketController::getInstance(), nullptr);
}

// Screens and models see the session only as the application's Session.
TEST_F(SessionTest, TheApplicationsSessionSendsWithExtrasAndHearsPushes) {
    // The push goes out in one write with the reply, ahead of it.
    game.on("BAG.openBag", [](Exchange& ex) {
        // The push carries the request's bagType back as userMoney, so the text heard tells which
        // request caused it. One write holding two frames also makes the client split them itself.
        auto bytes = ex.frame("ROLE.callFromServer101", {{"userMoney", ex.request.record["bagType"]}});
        const auto reply = ex.frame("BAG.openBag", {{"message", 1}});
        bytes.insert(bytes.end(), reply.begin(), reply.end());
        ex.send(bytes);
    });
    SocketController::init(options());
    // Taken before the login and used after it. loginFully() calls init() again, but the session
    // object stays the same, so the reference holds.
    qz::Session& road = *app().socket;
    EXPECT_FALSE(road.isConnected());
    EXPECT_FALSE(road.isLoggedIn());
    loginFully();
    EXPECT_TRUE(road.isConnected());
    EXPECT_TRUE(road.isLoggedIn());

    Strings heard;
    const qz::Callback handle =
        road.listenServiceEvent("ROLE.callFromServer101", [&](qz::BaseClass& client, const Json& record) {
            EXPECT_EQ(&client, &session().socket());
            heard.push_back("push " + record["userMoney"].dump());
        });
    const auto note = [&](const std::string& who, const Json& error, const Json&) {
        heard.push_back(who + " " + error.dump());
    };
    road.send("BAG.openBag", {{"bagType", 20}}, note, std::string("me"));
    ASSERT_TRUE(pumpUntil([&] { return heard.size() == 2; }));
    // The handler sends a push with the second reply too. With the listener gone, only the
    // callback adds to `heard`, which therefore ends at 3 entries, without a "push 21".
    road.stopListenServiceEvent("ROLE.callFromServer101", handle);
    road.send("BAG.openBag", {{"bagType", 21}}, note, std::string("again"));
    ASSERT_TRUE(pumpUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard, (Strings{"push 20", "me false", "again false"}));
    EXPECT_EQ(app().loading_count, 0);
}

// A scene holds its controller by the base class: releasing it there ends the whole session.
TEST_F(SessionTest, ReleaseThroughTheControllerBaseEndsTheSession) {
    loginFully();
    const int base = app().loading_count;
    int called = 0;
    const auto note = [&](const Json&, const Json&) { ++called; };
    game.on("BAG.openBag", [](Exchange&) {});  // never answered
    session().send("BAG.openBag", {{"bagType", 1}}, note);
    ASSERT_TRUE(pumpUntil([&] { return count("BAG.openBag") == 1; }));
    // The next login gets no answer, so the session stays logging in on an open connection.
    game.on("LOGIN.userLoginFromGameClient", [](Exchange&) {});
    game.closeClient();
    // The second game login has arrived and stays unanswered. The connection is open but the login
    // is unfinished, so the next request is held instead of sent.
    ASSERT_TRUE(pumpUntil([&] { return count("LOGIN.userLoginFromGameClient") == 2; }));
    session().send("ROLE.getUserRole", Json::object(), note);
    ASSERT_EQ(session().held(), 1u);
    ASSERT_EQ(app().loading_count, base + 3);  // in flight, held, the login step
    // The heartbeat and the open connection are checked first, because the checks after the
    // release would otherwise pass without proving anything.
    ASSERT_TRUE(session().socket().heartbeatRunning());
    ASSERT_TRUE(game.clientOpen());

    // Released through the base type on purpose: whoever holds only a Controller must still shut
    // down the connection, the queue and the timers of the session.
    qz::Controller& controller = session();
    controller.release();

    EXPECT_TRUE(controller.released());
    EXPECT_EQ(app().loading_count, base);
    EXPECT_EQ(session().held(), 0u);
    EXPECT_FALSE(session().isConnected());
    EXPECT_FALSE(session().socket().heartbeatRunning());
    EXPECT_FALSE(session().socket().replyTimeoutPending());
    EXPECT_TRUE(session().socket().sendQueue().empty());
    EXPECT_TRUE(pumpUntil([&] { return !game.clientOpen(); }));
    clock.advance(30);  // past every time-out: nothing of the session wakes up
    // Neither the request in flight nor the held one is called back on release, unlike after a
    // refused role entry, where they fail to their callers.
    EXPECT_EQ(called, 0);
    EXPECT_EQ(servlets.tickets().size(), 2u);
    EXPECT_TRUE(netAlerts.empty());
    EXPECT_EQ(app().loading_count, base);
}

// A refused re-entry ends the attempt: what waited for it fails to its caller with the refusal,
// nothing of it goes out later, the spinner comes back to where it stood, and the alert offers to
// log in again.
TEST_F(SessionTest, RefusedReentryFailsWhatWaitedAndOffersARetry) {
    loginFully();
    enterRole();
    const int base = app().loading_count;
    int globals = 0;
    session().bind(SocketController::kGlobal, [&] { ++globals; });
    Strings failed;
    const auto note = [&](const std::string& what, const Json& error, const Json&) {
        // Notes the loading count as each callback sees it. The expected value is `base` for all
        // three, so everything is given back before the first caller hears of the failure.
        failed.push_back(what + " " + error.dump() + " at " + std::to_string(app().loading_count));
    };
    // The new login itself will succeed; it is the entry of the role behind it that is refused,
    // once. The dropped openRoleUI brings that login about.
    servlets.refuseReentries(1);
    servlets.dropNext("ROLE.openRoleUI");
    session().send("ROLE.openRoleUI", Json::object(), note, std::string("in flight"));
    ASSERT_TRUE(
        pumpUntil([&] { return session().state() == State::Ticket || session().state() == State::Connecting; }));
    session().send("ROLE.getUserRole", Json::object(), note, std::string("held"));
    // This one never raised the count. Taking a raise back for it as for the others would leave
    // the spinner below `base`.
    session().send("ROLE.getUserRole", {{"no_loading", true}}, note, std::string("held quietly"));
    ASSERT_TRUE(pumpUntil([&] { return !netAlerts.empty(); }));

    const std::string refused = std::to_string(GameServerServlets::kRefused);
    EXPECT_EQ(failed, (Strings{"in flight " + refused + " at " + std::to_string(base),
                               "held " + refused + " at " + std::to_string(base),
                               "held quietly " + refused + " at " + std::to_string(base)}));
    EXPECT_EQ(app().loading_count, base);
    EXPECT_EQ(codes, std::vector<Json>{GameServerServlets::kRefused});  // shown once, for the re-entry
    EXPECT_EQ(globals, 0);                                              // no reply came for them
    EXPECT_EQ(session().state(), State::Refused);
    EXPECT_FALSE(session().logining());
    EXPECT_EQ(session().held(), 0u);
    EXPECT_TRUE(session().socket().sendQueue().empty());
    ASSERT_EQ(netAlerts.size(), 1u);
    EXPECT_EQ(netAlerts[0].text, SocketController::kNetAlertRetry);
    ASSERT_TRUE(netAlerts[0].retry);

    // The refusal was set for one entry only, so this attempt gets through to the game.
    netAlerts[0].retry();
    ASSERT_TRUE(pumpUntil([&] { return session().state() == State::InGame; }));
    clock.advance(0.5);
    // Still 3: the failed requests are not sent again after the retry, nor are their callers told
    // twice.
    EXPECT_EQ(failed.size(), 3u);
    EXPECT_EQ(app().loading_count, base);
    // openRoleUI is there once, from before the connection was dropped, and getUserRole not at
    // all. The two logins behind it, each with its role entry, are the refused attempt and the
    // retry.
    EXPECT_EQ(servlets.services(),
              (Strings{"LOGIN.userLoginFromGameClient", "ROLE.openRoleUI", "LOGIN.userLoginFromGameClient",
                       "ROLE.roleEnterGame", "LOGIN.userLoginFromGameClient", "ROLE.roleEnterGame"}));
    EXPECT_EQ(servlets.tickets().size(), 3u);
}

}  // namespace
