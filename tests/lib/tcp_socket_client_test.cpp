/*
 * Drives a real TCP client over loopback sockets while the test clock runs its timers, so network
 * progress is real and time is simulated. Each test gets a client from make(), whose handlers
 * append event names to log and payloads to data, and then compares those lists with the expected
 * order. Since simulated frames give the kernel no time, tests that expect incoming bytes or a
 * close first wait on the real descriptor and only then call tick(). Tests that clear log after
 * connect() do so to drop the connected event it has already raised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/TCPSocketClient.h"
#include "support/ClientTest.h"
#include "support/Loopback.h"
#include "support/TestGameServer.h"

namespace {

using qz::TCPSocketClient;
using Bytes = std::vector<std::uint8_t>;

class TcpSocketClientTest : public testsupport::ClientTest {
protected:
    // Binds all five events before returning, because connect() can raise the connected event
    // before it returns. The handlers capture the fixture, so several clients in one test share
    // the same log and data.
    std::shared_ptr<TCPSocketClient> make(int port) {
        auto client = TCPSocketClient::create({{"host", "127.0.0.1"}, {"port", port}});
        for (const char* name :
             {TCPSocketClient::EVENT_DATA, TCPSocketClient::EVENT_CLOSE, TCPSocketClient::EVENT_SHUTDOWN,
              TCPSocketClient::EVENT_CONNECTED, TCPSocketClient::EVENT_CONNECT_ERROR}) {
            client->bind(name, [this, name](const qz::Args& args) {
                log.push_back(name);
                // Converting to std::string compares the text; comparing two char pointers would
                // only compare addresses.
                if (std::string(name) == TCPSocketClient::EVENT_DATA) data.push_back(qz::arg<qz::TcpData>(args, 0));
            });
        }
        return client;
    }
    // One frame of 0.1 s, enough for the client's poll to run once.
    void tick() { clock.advance(0.1, 0.1); }

    testsupport::TestGameServer server;
    std::vector<std::string> log;
    std::vector<qz::TcpData> data;
};

TEST_F(TcpSocketClientTest, FirstAttemptThatConnectsRaisesConnectedInsideConnectWithoutRetryTimer) {
    auto client = make(server.port());
    EXPECT_FALSE(client->isConnected());
    client->connect();
    EXPECT_EQ(log, (std::vector<std::string>{"SOCKET_TCP_CONNECTED"}));
    EXPECT_TRUE(client->isConnected());
    EXPECT_FALSE(client->connecting());
    EXPECT_TRUE(client->polling());
}

TEST_F(TcpSocketClientTest, ConnectErrorAfterEachTimeoutWhileAttemptsGoOn) {
    struct Case {
        const char* name;
        bool refused;
    };
    for (const Case c : {Case{"never answered", false}, Case{"refused", true}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Declared before client so that it outlives it: the port must stay unanswered while
        // attempts are running.
        testsupport::BlackHole hole;
        auto client = make(c.refused ? testsupport::closedPort() : hole.port());
        client->connect();
        EXPECT_TRUE(client->connecting());
        // The elapsed time reaches 2.95 s and then 3.05 s, which brackets the 3 s timeout. A
        // further 3 s brings it to 6.05 s, when the second error is due.
        clock.advance(2.95, 0.1);
        EXPECT_TRUE(log.empty());
        clock.advance(0.1, 0.1);
        EXPECT_EQ(log, (std::vector<std::string>{"SOCKET_TCP_CONNECT_ERROR"}));
        clock.advance(3.0, 0.1);
        EXPECT_EQ(log.size(), 2u);
        EXPECT_TRUE(client->connecting());  // left alone, it keeps trying
        // Stops the attempts before the next case, which would otherwise share log with a client
        // that is still retrying.
        client->close();
        EXPECT_FALSE(client->connecting());
    }
}

TEST_F(TcpSocketClientTest, TwoMessagesOfOneTickComeOutAsOneDataEvent) {
    auto client = make(server.port());
    client->connect();
    ASSERT_TRUE(server.waitForConnection());
    server.sendRaw({1, 2});
    server.sendRaw({3});
    ASSERT_TRUE(testsupport::waitReadable(client->tcp()->fd()));
    tick();
    ASSERT_EQ(data.size(), 1u);
    // A partial payload means the connection is still open after the read; the peer-close test
    // below gets partial == false.
    EXPECT_TRUE(data[0].partial);
    EXPECT_EQ(data[0].data, (Bytes{1, 2, 3}));
}

TEST_F(TcpSocketClientTest, PeerThatSendsAndClosesGivesBodyThenCloseThenShutdownAndNoListeners) {
    auto client = make(server.port());
    client->connect();
    ASSERT_TRUE(server.waitForConnection());
    server.sendRaw({5, 6});
    server.closeClient();
    // Waiting for the hangup, not just for readable data, lets a single poll find both the bytes
    // and the close.
    ASSERT_TRUE(testsupport::waitHangup(client->tcp()->fd()));
    log.clear();
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"SOCKET_TCP_DATA", "SOCKET_TCP_CLOSE", "SOCKET_TCP_SHUTDOWN"}));
    ASSERT_EQ(data.size(), 1u);
    EXPECT_FALSE(data[0].partial);  // the `body` form
    EXPECT_EQ(data[0].data, (Bytes{5, 6}));
    EXPECT_FALSE(client->isConnected());
    EXPECT_FALSE(client->hasListener(TCPSocketClient::EVENT_DATA));
    EXPECT_FALSE(client->polling());
    // EXPECT_THROW checks only the type, so the inner handler checks the message and rethrows for
    // the outer check.
    EXPECT_THROW(
        {
            try {
                client->send(Bytes{1});
            } catch (const qz::Error& e) {
                EXPECT_STREQ(e.what(), "not connected.");
                throw;
            }
        },
        qz::Error);
}

TEST_F(TcpSocketClientTest, APausedPollReadsNothingAndTheBytesComeOnceResumed) {
    auto client = make(server.port());
    client->connect();
    ASSERT_TRUE(server.waitForConnection());
    // Pausing also hides the peer's close: reporting it at once would shut the client down with
    // bytes 7 and 8 still unread.
    client->setReadPaused(true);
    server.sendRaw({7, 8});
    server.closeClient();
    ASSERT_TRUE(testsupport::waitHangup(client->tcp()->fd()));
    log.clear();
    tick();
    tick();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(client->isConnected());  // the close waits behind the bytes
    client->setReadPaused(false);
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"SOCKET_TCP_DATA", "SOCKET_TCP_CLOSE", "SOCKET_TCP_SHUTDOWN"}));
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].data, (Bytes{7, 8}));
}

// Unlike a close by the peer, close() raises no shutdown event, leaves the listeners bound and
// does not reset the connected flag, so isConnected() alone does not prove that the socket is
// open.
TEST_F(TcpSocketClientTest, OwnerCloseRaisesCloseOnlyAndKeepsConnectedFlag) {
    auto client = make(server.port());
    client->connect();
    log.clear();
    client->close();
    EXPECT_EQ(log, (std::vector<std::string>{"SOCKET_TCP_CLOSE"}));
    EXPECT_TRUE(client->isConnected());
    clock.advance(1.0, 0.1);
    EXPECT_EQ(log.size(), 1u);  // no poll is left to find anything
    EXPECT_TRUE(client->hasListener(TCPSocketClient::EVENT_CLOSE));
}

TEST_F(TcpSocketClientTest, DisconnectShutsDownDropsListenersAndThePollEndsQuietly) {
    auto client = make(server.port());
    client->connect();
    log.clear();
    // The shutdown event is raised inside this call, before the listeners are dropped. The poll
    // timer outlives the call and stops itself on a later frame.
    client->disconnect();
    EXPECT_EQ(log, (std::vector<std::string>{"SOCKET_TCP_SHUTDOWN"}));
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(client->polling());
    clock.advance(0.5, 0.1);
    EXPECT_FALSE(client->polling());  // the poll found the socket closed
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TcpSocketClientTest, ReleaseStopsBothTimersDropsListenersAndFields) {
    testsupport::BlackHole hole;
    auto connecting = make(hole.port());
    connecting->connect();
    auto connected = make(server.port());
    connected->connect();
    // One client is still in its connect phase and the other is polling, so between them both
    // timers are live when release() is called.
    for (const auto& client : {connecting, connected}) {
        client->release();
        EXPECT_FALSE(client->connecting());
        EXPECT_FALSE(client->polling());
        EXPECT_FALSE(client->hasListener(TCPSocketClient::EVENT_CONNECT_ERROR));
        EXPECT_TRUE(client->fields().empty());
    }
    log.clear();
    // Ten seconds spans three connect timeouts, so a retry timer left running would have shown up
    // in log.
    clock.advance(10, 0.1);
    EXPECT_TRUE(log.empty());
}

TEST_F(TcpSocketClientTest, SendOnANewClientFails) {
    auto client = make(server.port());
    EXPECT_THROW(client->send(Bytes{1}), qz::Error);
}

// The kernel takes only part of a large write while the server does not read: the rest goes out
// from the poll, after it and before anything sent later, and nothing is lost or cut.
TEST_F(TcpSocketClientTest, ShortWriteRemainderIsSentFromThePollInOrder) {
    auto client = make(server.port());
    client->connect();
    ASSERT_TRUE(server.waitForConnection());
    // With the server not reading, the socket buffers fill up and the write is cut short.
    server.setReading(false);
    Bytes big(32 * 1024 * 1024);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
    // 256 is 1792 + 1, which is 1 after the cast. A lost or swapped block therefore changes the
    // content.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    client->send(big);
    // Precondition of the test: without a remainder, the ordering of tail behind it would not be
    // exercised.
    ASSERT_GT(client->unsentBytes(), 0u);
    const Bytes tail = {0xAA, 0xBB, 0xCC};
    client->send(tail);
    server.setReading(true);
    Bytes expected = big;
    expected.insert(expected.end(), tail.begin(), tail.end());
    for (int i = 0; i < 2000 && server.received().size() < expected.size(); ++i) {
        // The predicate is never true, so this is just a pause in which the server can drain the
        // socket before the next poll writes more. The limit of 2000 rounds turns a stall into a
        // failed check instead of a hang.
        server.waitUntil([&] { return false; }, 5);
        tick();
    }
    EXPECT_EQ(client->unsentBytes(), 0u);
    ASSERT_EQ(server.received().size(), expected.size());
    EXPECT_TRUE(server.received() == expected);
}

}  // namespace
