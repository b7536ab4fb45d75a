/*
 * Runs the game socket against a loopback server while a simulated clock drives its polling and
 * timers. Queued requests go out one at a time; a reply frame completes the head of the queue and
 * lets the next one go, and other frames are handed out as pushes. Events, pushes and replies are
 * written to one log, so comparing it checks order as well as content. Real network waits must
 * come before a clock step, because moving the clock does not make bytes arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/GameSocket.h"
#include "net/ServiceHelper.h"
#include "platform/Amf3.h"
#include "platform/Zlib.h"
#include "support/ClientTest.h"
#include "support/Loopback.h"
#include "support/TestGameServer.h"

namespace {

using qz::GameSocket;
using qz::Json;
using Bytes = std::vector<std::uint8_t>;
using Log = std::vector<std::string>;

// Takes the first operand by value, so a caller can move a growing buffer in and spare a copy of
// it.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class GameSocketTest : public testsupport::ClientTest {
protected:
    GameSocketTest() {
        game = std::make_unique<GameSocket>(Json{{"host", "127.0.0.1"}, {"port", server.port()}, {"ticket", "T-1"}});
        for (const char* name : {GameSocket::EVENT_CONNECTED, GameSocket::EVENT_CONNECT_ERROR, GameSocket::EVENT_CLOSE,
                                 GameSocket::EVENT_IDLE}) {
            game->bind(name, [this, name] { log.push_back(name); });
        }
        // Pushes land in the same log as the events, which lets a test see where IDLE falls
        // between them.
        game->listenServiceEvent("ROLE.callFromServer101", [this](GameSocket& g, const Json& record) {
            EXPECT_EQ(&g, game.get());
            log.push_back("push " + record.dump());
        });
    }

    // The argument is the total number of connections the server must have seen, so a reconnect
    // passes 2. Clearing the log drops whatever connecting itself raised.
    void connect(int connections = 1) {
        game->connect();
        ASSERT_TRUE(server.waitForConnection(connections));
        log.clear();
    }
    // One poll of the client once the server's bytes are there.
    void deliver() {
        ASSERT_NE(game->socket(), nullptr);
        // Waits in real time on the descriptor; a tick taken too early would find nothing to read.
        ASSERT_TRUE(testsupport::waitReadable(game->socket()->tcp()->fd()));
        tick();
    }
    // One step of a tenth of a second, which also counts towards the reply timeout and the
    // heartbeat.
    void tick() { clock.advance(0.1, 0.1); }
    // The label is captured by value because the callback runs long after the argument is gone.
    GameSocket::ReplyCallback note(const std::string& what) {
        return [this, what](GameSocket&, const Json& record) { log.push_back(what + " " + record.dump()); };
    }
    // Only builds the bytes, so that tests can join, split or delay them before sending.
    Bytes push(int coin) { return server.frame("ROLE.callFromServer101", {{"roleCoin", coin}}); }

    // Declared before the client so that it is destroyed after it.
    testsupport::TestGameServer server;
    std::unique_ptr<GameSocket> game;
    Log log;
};

TEST_F(GameSocketTest, RequestGoesOutAsLittleEndianAmf3FrameAndItsReplyReachesTheCallback) {
    server.replyWith("BAG.openBag", {{"message", 1}, {"size", 30}});
    connect();
    game->send("BAG.openBag", {{"bagType", 1}, {"no_loading", true}}, note("reply"));
    EXPECT_TRUE(game->sending());
    ASSERT_TRUE(server.waitForRequests(1));
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.service, "BAG.openBag");
    EXPECT_EQ(request.args, Json::array({1}));  // no_loading is not part of the layout

    const Bytes& raw = server.received();
    // The wire form is an array of service id, event id and argument list, with arguments by
    // position and not by name.
    const Bytes body = platform::amf3::encode(Json::array({4, 0, Json::array({1})}));
    ASSERT_EQ(raw.size(), 4 + body.size());
    // The length goes out least significant byte first, opposite to the frames coming in, and the
    // body is plain AMF3 without compression. The body is short enough for its size to fit in the
    // first byte.
    EXPECT_EQ(raw, concat({static_cast<std::uint8_t>(body.size()), 0, 0, 0}, body));

    deliver();
    // IDLE follows the reply because the queue has become empty.
    EXPECT_EQ(log, (Log{"reply {\"message\":1,\"size\":30}", "IDLE"}));
    EXPECT_FALSE(game->sending());
    EXPECT_TRUE(game->sendQueue().empty());
}

TEST_F(GameSocketTest, OneRequestIsInFlightAndCallbacksThatSendJoinTheQueue) {
    server.on("BAG.openBag", [](testsupport::TestGameServer::Exchange& ex) {
        // Echoes bagType as size, so each log entry shows which request it answers.
        ex.reply({{"message", 1}, {"size", ex.request.record["bagType"]}});
    });
    connect();
    game->send("BAG.openBag", {{"bagType", 1}}, [this](GameSocket& g, const Json& r) {
        log.push_back("first " + r["size"].dump());
        // Sent from inside the first reply's callback, while the second request is already queued,
        // so it must come out third.
        g.send("BAG.openBag", {{"bagType", 3}}, note("third"));
    });
    game->send("BAG.openBag", {{"bagType", 2}}, note("second"));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_FALSE(server.waitForRequests(2, 50));  // the second waits for the first reply
    // Each delivered reply releases the next request. After the third there is nothing left to
    // wait for.
    for (std::size_t answered = 1; answered <= 3; ++answered) {
        deliver();
        if (answered < 3) {
            ASSERT_TRUE(server.waitForRequests(answered + 1));
        }
    }
    EXPECT_EQ(log, (Log{"first 1", "second {\"message\":1,\"size\":2}", "third {\"message\":1,\"size\":3}", "IDLE"}));
}

TEST_F(GameSocketTest, TwoFramesInOneReadAreBothDispatchedInOrder) {
    connect();
    server.sendRaw(concat(push(1), push(2)));
    deliver();
    // With no request queued, IDLE is raised after each frame, not once for each read.
    EXPECT_EQ(log, (Log{"push {\"roleCoin\":1}", "IDLE", "push {\"roleCoin\":2}", "IDLE"}));
    EXPECT_EQ(game->buffered(), 0u);
}

TEST_F(GameSocketTest, AFrameSplitInsideItsLengthOrItsBodyIsDispatchedOnceWhole) {
    connect();
    const Bytes frame = push(7);
    // Cuts 1 and 3 fall inside the four-byte length, 4 leaves the length without a body, 6 is
    // inside the body, and the last one lacks a single byte.
    for (std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{6}, frame.size() - 1}) {
        SCOPED_TRACE(cut);
        log.clear();
        server.sendRaw(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)));
        deliver();
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(game->buffered(), cut);
        server.sendRaw(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end()));
        deliver();
        EXPECT_EQ(log, (Log{"push {\"roleCoin\":7}", "IDLE"}));
        EXPECT_EQ(game->buffered(), 0u);
    }
}

TEST_F(GameSocketTest, PushBetweenARequestAndItsReplyLeavesTheRequestAlone) {
    server.on("BAG.openBag", [this](testsupport::TestGameServer::Exchange& ex) {
        // Both frames go out in one write, with the push ahead of the reply.
        ex.send(concat(push(5), ex.frame("BAG.openBag", {{"message", 1}})));
    });
    connect();
    game->send("BAG.openBag", {{"bagType", 1}}, note("reply"));
    ASSERT_TRUE(server.waitForRequests(1));
    deliver();
    // No IDLE follows the push, because the request is still waiting at that point.
    EXPECT_EQ(log, (Log{"push {\"roleCoin\":5}", "reply {\"message\":1}", "IDLE"}));
}

TEST_F(GameSocketTest, AFrameWithTheHeadsIdentifierIsItsReplyAndAnyOtherFrameIsAPush) {
    Log pushes;
    // Listens under the same name as the request, to show which of the two paths a frame takes.
    game->listenServiceEvent("BAG.openBag", [&](GameSocket&, const Json& r) { pushes.push_back(r.dump()); });
    connect();
    // With nothing queued, an openBag frame is a push.
    server.push("BAG.openBag", {{"size", 1}});
    deliver();
    EXPECT_EQ(pushes, (Log{"{\"size\":1}"}));
    EXPECT_EQ(log, (Log{"IDLE"}));
    // Queued, the same frame is taken as the reply, whatever the server meant.
    log.clear();
    game->send("BAG.openBag", {{"bagType", 1}}, note("reply"));
    server.push("BAG.openBag", {{"size", 2}});
    deliver();
    EXPECT_EQ(log, (Log{"reply {\"size\":2}", "IDLE"}));
    // Still one: a frame taken as the reply is not passed to the listener as well.
    EXPECT_EQ(pushes.size(), 1u);
}

TEST_F(GameSocketTest, ReplyTimeoutAtFifteenSecondsDropsTheClientAndKeepsTheHead) {
    connect();
    game->send("BAG.openBag", {{"bagType", 1}}, note("reply"));
    EXPECT_TRUE(game->replyTimeoutPending());
    // No reply is set up on the server. The clock stops at 14.9 seconds, just short of the limit,
    // and the next step takes it to 15.1.
    clock.advance(14.9, 0.1);
    EXPECT_TRUE(log.empty());
    clock.advance(0.2, 0.1);
    EXPECT_EQ(log, (Log{"EVENT_CLOSE"}));
    EXPECT_FALSE(game->isConnected());
    ASSERT_EQ(game->sendQueue().size(), 1u);
    // The request still counts as in flight after the drop; the flag is cleared by the next
    // connect, and the queue keeps the entry.
    EXPECT_TRUE(game->sending());
    EXPECT_FALSE(game->heartbeatRunning());
}

TEST_F(GameSocketTest, OnlyAWholeFrameCancelsTheReplyTimeout) {
    connect();
    game->send("BAG.openBag", {{"bagType", 1}}, note("reply"));
    // A frame trickling in a byte a second once kept the request in flight for good.
    const Bytes frame = push(7);
    // Fourteen single bytes must not add up to a whole frame, or the timeout would rightly be
    // cancelled.
    ASSERT_GT(frame.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        // With the tenth of a second that deliver adds, each byte takes one second, so 14 seconds
        // have passed after the loop. The 1.1 seconds after it reach 15.1.
        clock.advance(0.9, 0.1);
        server.sendRaw({frame[i]});
        deliver();
    }
    EXPECT_EQ(game->buffered(), 14u);
    EXPECT_TRUE(game->replyTimeoutPending());
    clock.advance(1.1, 0.1);
    EXPECT_EQ(log, (Log{"EVENT_CLOSE"}));
    EXPECT_FALSE(game->isConnected());
    EXPECT_EQ(game->sendQueue().size(), 1u);

    // On the next connection a whole frame, even a push, shows the server answering.
    connect(2);
    game->sendNext();
    // Delivery brings this to 14.9 seconds, just inside the limit. The further 5 seconds would
    // pass it if the timer were still running.
    clock.advance(14.8, 0.1);
    server.sendRaw(push(8));
    deliver();
    EXPECT_FALSE(game->replyTimeoutPending());
    clock.advance(5, 0.1);
    // No IDLE here: the push cancelled the timer, but the request itself is still unanswered.
    EXPECT_EQ(log, (Log{"push {\"roleCoin\":8}"}));
    EXPECT_TRUE(game->isConnected());
}

// Limits the work of one tick so that a burst cannot hold up the client. The rest waits in the
// buffer, and reading stops until it has been handled.
TEST_F(GameSocketTest, AFloodOfFramesIsHandledAFrameShareAtATime) {
    connect();
    constexpr int kFrames = 150;
    Bytes flood;
    for (int i = 0; i < kFrames; ++i) flood = concat(std::move(flood), push(i));
    server.sendRaw(flood);
    // Counts entries by their first letter, which sets pushes apart from IDLE.
    const auto pushes = [this] { return std::count_if(log.begin(), log.end(), [](auto& l) { return l[0] == 'p'; }); };
    deliver();
    EXPECT_EQ(pushes(), static_cast<long>(GameSocket::MAX_FRAMES_PER_TICK));
    EXPECT_TRUE(game->framesLeftOver());
    // Until the frames read are handled, the socket reads no more.
    EXPECT_TRUE(game->socket()->readPaused());
    // Sent while reading is paused, so it has to stay in the operating system's socket buffer.
    server.sendRaw(push(1000));
    ASSERT_TRUE(testsupport::waitReadable(game->socket()->tcp()->fd()));
    const std::size_t held = game->buffered();
    tick();
    EXPECT_EQ(pushes(), static_cast<long>(2 * GameSocket::MAX_FRAMES_PER_TICK));
    // The buffer only shrinks during this tick; had the extra frame been read, its bytes would
    // have been added.
    EXPECT_LT(game->buffered(), held);
    tick();
    EXPECT_EQ(pushes(), kFrames);
    EXPECT_FALSE(game->framesLeftOver());
    EXPECT_FALSE(game->socket()->readPaused());
    // Reading has resumed, so the frame held back arrives now, after all 150 earlier ones.
    deliver();
    ASSERT_EQ(pushes(), kFrames + 1);
    EXPECT_EQ(log[log.size() - 2], "push {\"roleCoin\":1000}");
    EXPECT_EQ(log[2 * 40], "push {\"roleCoin\":40}");  // in order: each push is followed by IDLE
}

TEST_F(GameSocketTest, AfterAReplyTimeoutTheHeadIsSentAgainOnTheNextConnection) {
    server.on("BAG.openBag", [](testsupport::TestGameServer::Exchange& ex) {
        // The first connection gets no answer, which forces the timeout; the second connection is
        // answered.
        if (ex.request.connection == 2) ex.reply({{"message", 1}});
    });
    connect();
    game->send("BAG.openBag", {{"bagType", 9}}, note("reply"));
    game->send("BAG.openBag", {{"bagType", 10}}, note("second"));
    // Both requests stay queued, but only the first had been sent.
    clock.advance(15.1, 0.1);
    ASSERT_FALSE(game->isConnected());
    connect(2);
    // Connecting clears the in-flight mark but sends nothing by itself.
    EXPECT_FALSE(game->sending());
    EXPECT_EQ(game->sendQueue().size(), 2u);
    game->sendNext();  // the session resumes the queue once the role has re-entered
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(server.requests()[1].connection, 2);
    EXPECT_EQ(server.requests()[1].record, Json({{"bagType", 9}}));
    deliver();
    // The third request the server sees is the second one queued, let go by the reply to the
    // repeated head.
    ASSERT_TRUE(server.waitForRequests(3));
    deliver();
    EXPECT_EQ(log, (Log{"reply {\"message\":1}", "second {\"message\":1}", "IDLE"}));
}

TEST_F(GameSocketTest, HeartbeatEveryHundredEightySecondsCarriesTheTicketWithoutATimeout) {
    connect();
    EXPECT_TRUE(game->heartbeatRunning());
    // Stops at 179.9 seconds; the next step passes 180.
    clock.advance(179.9, 0.5);
    EXPECT_FALSE(server.waitForRequests(1, 20));
    // Changed after connecting and just before the beat, to show that the ticket is read when the
    // heartbeat is sent.
    game->setTicket("T-2");
    clock.advance(0.2, 0.1);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests()[0].service, "LOGIN.heart");
    EXPECT_EQ(server.requests()[0].args, Json::array({"T-2"}));
    EXPECT_FALSE(game->replyTimeoutPending());
    const Bytes body = platform::amf3::encode(Json::array({1, 2, Json::array({"T-2"})}));
    EXPECT_EQ(server.received(), concat({static_cast<std::uint8_t>(body.size()), 0, 0, 0}, body));
    // The timer repeats: another 180 seconds bring a second beat, although the first was never
    // answered.
    clock.advance(180, 0.5);
    EXPECT_TRUE(server.waitForRequests(2));
}

TEST_F(GameSocketTest, AHeartbeatReplyIsAPushToNobodyAndRaisesIdle) {
    server.replyWith("LOGIN.heart", {{"message", 1}});
    connect();
    clock.advance(180.05, 0.5);
    ASSERT_TRUE(server.waitForRequests(1));
    deliver();
    // Heartbeats do not enter the queue, so their reply completes no request. It is treated like
    // any other push, here without a listener.
    EXPECT_EQ(log, (Log{"IDLE"}));
}

TEST_F(GameSocketTest, DebugNetDumpsRequestsWithoutTheSessionIdAndEveryReply) {
    GameSocket::debugNet() = true;
    server.replyWith("LOGIN.userLoginFromGameClient", {{"message", 1}});
    connect();
    // The extra field is not part of the service's layout and is left out of the message, while
    // the session id is sent but must not show up in the console dump.
    game->sendNoQueue("LOGIN.userLoginFromGameClient", {{"sessionId", "SECRET"}, {"extra", 5}}, note("login"));
    ASSERT_TRUE(server.waitForRequests(1));
    deliver();
    // The switch is shared by every socket, so it goes back off before the checks.
    GameSocket::debugNet() = false;
    EXPECT_TRUE(console.contains("LOGIN.userLoginFromGameClient = "));
    EXPECT_TRUE(console.contains("socket receive obj:LOGIN.userLoginFromGameClient"));
    EXPECT_FALSE(console.contains("SECRET"));
    EXPECT_EQ(server.requests()[0].record, Json({{"sessionId", "SECRET"}}));
}

TEST_F(GameSocketTest, SendNoQueueGoesOutAtOnceWhileQueuedRequestsWait) {
    server.replyWith("LOGIN.userLoginFromGameClient", {{"message", 1}, {"name", "acc"}});
    connect();
    game->send("BAG.openBag", {{"bagType", 1}}, note("queued"));
    game->sendNoQueue("LOGIN.userLoginFromGameClient", {{"sessionId", "T-1"}}, note("login"));
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(server.requests()[1].service, "LOGIN.userLoginFromGameClient");
    deliver();
    // The login reply reaches its callback without touching the queue. The bag request is still
    // waiting, so there is no IDLE.
    EXPECT_EQ(log, (Log{"login {\"message\":1,\"name\":\"acc\"}"}));
    ASSERT_EQ(game->sendQueue().size(), 1u);
    EXPECT_TRUE(game->sending());
    // Bound for one run only.
    log.clear();
    server.push("LOGIN.userLoginFromGameClient", {{"message", 1}});
    deliver();
    EXPECT_TRUE(log.empty());
}

// The caller gives the ids and arguments itself. Nothing is queued and no reply timer starts, so
// no answer is expected.
TEST_F(GameSocketTest, SendOrignWritesTheArrayAsItStands) {
    connect();
    game->sendOrign(Json::array({3, 0, Json::array({1, "get:1"})}));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests()[0].serviceId, 3);
    EXPECT_EQ(server.requests()[0].args, Json::array({1, "get:1"}));
    EXPECT_FALSE(game->replyTimeoutPending());
    EXPECT_TRUE(game->sendQueue().empty());
}

TEST_F(GameSocketTest, AFrameThatCannotBeReadIsReportedDroppedAndTheNextOneIsRead) {
    connect();
    struct Case {
        const char* what;
        Bytes frame;
        const char* error;
    };
    // Each frame has a valid length and fails one step further on: inflating, decoding, finding
    // the service, or having too few elements.
    const std::vector<Case> cases = {
        {"not a zlib stream", testsupport::TestGameServer::frameOfBody({1, 2, 3, 4}), "cannot inflate a server frame"},
        {"not AMF3", testsupport::TestGameServer::frameOfBody(platform::zlib::deflate(Bytes{0x0C, 0xFF})),
         "cannot decode a server frame"},
        {"unknown service", testsupport::TestGameServer::frameOf(Json::array({99, 1, Json::array()})),
         "ServiceMeta not found!  service_id:99,event_id:1"},
        {"short array", testsupport::TestGameServer::frameOf(Json::array({2, 101})),
         "socket receive's table length tooooo small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        errors.clear();
        // A good frame follows in the same write, to show that only the broken one is lost and the
        // stream stays in step.
        server.sendRaw(concat(c.frame, push(3)));
        deliver();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].message.find(c.error), std::string::npos) << errors[0].message;
        // A single IDLE: the dropped frame raises none.
        EXPECT_EQ(log, (Log{"push {\"roleCoin\":3}", "IDLE"}));
        EXPECT_EQ(game->buffered(), 0u);
    }
}

TEST_F(GameSocketTest, AFrameLengthOutOfBoundsClosesTheConnectionWithALoggedError) {
    // Both heads read the same in either byte order. The second is 0x01000001, or 16777217.
    for (const Bytes& head : {Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0x01, 0x00, 0x00, 0x01}}) {
        connect(server.connections() + 1);
        // The push behind the bad length is lost too, since no later frame boundary can be found.
        server.sendRaw(concat(head, push(1)));
        deliver();
        EXPECT_EQ(log, (Log{"EVENT_CLOSE"}));
        EXPECT_TRUE(console.contains("is out of bounds; closing the connection"));
        EXPECT_EQ(game->buffered(), 0u);
        EXPECT_TRUE(game->isConnected());  // the closed client stays held until the next connect
        EXPECT_FALSE(game->heartbeatRunning());
        // Otherwise the second pass could match the message left by the first.
        console.clear();
    }
}

TEST_F(GameSocketTest, AnErrorInACallbackIsReportedAndTheQueueGoesOn) {
    server.replyWith("BAG.openBag", {{"message", 1}});
    connect();
    // The request counts as answered even though its callback throws, so the next one still goes
    // out.
    game->send("BAG.openBag", {{"bagType", 1}}, [](GameSocket&, const Json&) { throw qz::Error("callback broke"); });
    game->send("BAG.openBag", {{"bagType", 2}}, note("next"));
    ASSERT_TRUE(server.waitForRequests(1));
    deliver();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "callback broke");
    ASSERT_TRUE(server.waitForRequests(2));
    deliver();
    EXPECT_EQ(log, (Log{"next {\"message\":1}", "IDLE"}));
}

TEST_F(GameSocketTest, ServerCloseRaisesCloseAndARequestThenFailsButStaysAtTheHead) {
    connect();
    server.closeClient();
    // The hangup must have reached this side before the tick, or the poll would not notice it.
    ASSERT_TRUE(testsupport::waitHangup(game->socket()->tcp()->fd()));
    tick();
    EXPECT_EQ(log, (Log{"EVENT_CLOSE"}));
    EXPECT_TRUE(game->isConnected());
    try {
        game->send("BAG.openBag", {{"bagType", 1}}, note("reply"));
        ADD_FAILURE() << "sent";
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(), "not connected.");
    }
    // The request joins the queue before the write is tried, so a failed send leaves it at the
    // head for a later connection.
    EXPECT_EQ(game->sendQueue().size(), 1u);
    EXPECT_TRUE(game->sending());
}

TEST_F(GameSocketTest, ConnectErrorAfterFifteenSecondsDropsTheClient) {
    auto lonely = std::make_unique<GameSocket>(Json{{"host", "127.0.0.1"}, {"port", testsupport::closedPort()}});
    Log seen;
    lonely->bind(GameSocket::EVENT_CONNECT_ERROR, [&] { seen.push_back("error"); });
    lonely->connect();
    // True while a client is held, even though nothing accepts on that port.
    EXPECT_TRUE(lonely->isConnected());
    clock.advance(14.95, 0.1);
    EXPECT_TRUE(seen.empty());
    // Goes from 14.95 to 15.05 seconds, across the limit.
    clock.advance(0.1, 0.1);
    EXPECT_EQ(seen, (Log{"error"}));
    EXPECT_FALSE(lonely->isConnected());
    clock.advance(30, 0.1);
    EXPECT_EQ(seen.size(), 1u);  // the dropped client tries no more
}

TEST_F(GameSocketTest, ReleaseStopsEverythingAndItsCloseReachesNobody) {
    connect();
    game->send("BAG.openBag", {{"bagType", 1}}, note("reply"));
    // Empties the queue as well, unlike a timeout or a server close, which keep the pending
    // request.
    game->release();
    EXPECT_FALSE(game->isConnected());
    EXPECT_FALSE(game->replyTimeoutPending());
    EXPECT_FALSE(game->heartbeatRunning());
    EXPECT_TRUE(game->sendQueue().empty());
    // Longer than both the 15 second reply limit and the 180 second heartbeat, so a timer left
    // running would show in the log or fire here.
    clock.advance(200, 0.5);
    EXPECT_TRUE(log.empty());
}

}  // namespace
