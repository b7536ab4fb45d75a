/*
 * Runs TcpSocket over loopback through connecting, sending, receiving, the peer's close, a refusal
 * and a connect that gets no answer. Calls on the socket return at once, so connect is called
 * again with the same address to learn how an attempt stands, and the tests wait for the socket or
 * the server before they check what arrived.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TcpSocket.h"
#include "support/Loopback.h"
#include "support/TestGameServer.h"

namespace {

using platform::TcpSocket;
using Bytes = std::vector<std::uint8_t>;

TEST(TcpSocket, ConnectsToLoopbackAtOnceAndCarriesBytesBothWays) {
    testsupport::TestGameServer server;
    TcpSocket socket;
    EXPECT_EQ(socket.connect("127.0.0.1", server.port()), TcpSocket::ConnectResult::Connected);
    EXPECT_EQ(socket.connect("127.0.0.1", server.port()), TcpSocket::ConnectResult::Connected);  // again: still so
    ASSERT_TRUE(server.waitForConnection());

    Bytes in;
    EXPECT_EQ(socket.receive(in), TcpSocket::ReadStatus::Open);  // nothing waiting: returns at once
    EXPECT_TRUE(in.empty());

    server.sendRaw({1, 2, 3});
    // The bytes may still be on their way; without the wait receive could report Open with nothing
    // read.
    ASSERT_TRUE(testsupport::waitReadable(socket.fd()));
    EXPECT_EQ(socket.receive(in), TcpSocket::ReadStatus::Open);
    EXPECT_EQ(in, (Bytes{1, 2, 3}));

    const Bytes out = {9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(socket.send(out), out.size());
    // TCP may hand over the 13 bytes in several pieces, so the wait is for the full count.
    ASSERT_TRUE(server.waitUntil([&] { return server.received().size() == out.size(); }));
    EXPECT_EQ(server.received(), out);
}

TEST(TcpSocket, PeerCloseIsReportedAfterTheLastBytesAndStays) {
    testsupport::TestGameServer server;
    TcpSocket socket;
    ASSERT_EQ(socket.connect("127.0.0.1", server.port()), TcpSocket::ConnectResult::Connected);
    ASSERT_TRUE(server.waitForConnection());
    server.sendRaw({7, 7});
    server.closeClient();
    ASSERT_TRUE(testsupport::waitReadable(socket.fd()));
    Bytes in;
    // The bytes may come with the close or before it; either way they come first.
    auto status = socket.receive(in);
    if (status == TcpSocket::ReadStatus::Open) {
        ASSERT_TRUE(testsupport::waitReadable(socket.fd()));
        // The buffer is not emptied between the two reads: receive has to leave the earlier bytes
        // in place for the check on {7, 7} to hold.
        status = socket.receive(in);
    }
    EXPECT_EQ(status, TcpSocket::ReadStatus::Closed);
    EXPECT_EQ(in, (Bytes{7, 7}));
    in.clear();
    // A later read reports the close again and adds no bytes.
    EXPECT_EQ(socket.receive(in), TcpSocket::ReadStatus::Closed);
    EXPECT_TRUE(in.empty());
}

TEST(TcpSocket, RefusedAndUnresolvableConnectsFailWithoutThrowing) {
    TcpSocket socket;
    const int port = testsupport::closedPort();
    auto result = socket.connect("127.0.0.1", port);
    // A refusal may come at once or while the attempt is in progress. The limit of 50 rounds makes
    // the test fail, not hang, if no answer comes.
    for (int i = 0; i < 50 && result == TcpSocket::ConnectResult::InProgress; ++i) {
        testsupport::waitWritable(socket.fd(), 100);
        result = socket.connect("127.0.0.1", port);
    }
    EXPECT_EQ(result, TcpSocket::ConnectResult::Failed);
    EXPECT_EQ(socket.fd(), -1);  // the failed socket is gone; the next attempt starts over

    // An empty host, port 0 and a port above 65535 fail on the first call, with no attempt left in
    // progress.
    for (const auto& [host, p] :
         std::vector<std::pair<std::string, int>>{{"", 80}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}}) {
        EXPECT_EQ(socket.connect(host, p), TcpSocket::ConnectResult::Failed) << host << ":" << p;
    }
}

TEST(TcpSocket, ANeverAnsweredConnectStaysInProgress) {
    testsupport::BlackHole hole;
    TcpSocket socket;
    EXPECT_EQ(socket.connect("127.0.0.1", hole.port()), TcpSocket::ConnectResult::InProgress);
    // Asking again neither fails the pending attempt nor reports it as done.
    EXPECT_EQ(socket.connect("127.0.0.1", hole.port()), TcpSocket::ConnectResult::InProgress);
}

TEST(TcpSocket, NotConnectedSocketRefusesToSendAndReportsReads) {
    TcpSocket socket;
    Bytes in;
    // Without a connection, reading gives a status while sending throws, so a caller has to handle
    // the two differently.
    EXPECT_EQ(socket.receive(in), TcpSocket::ReadStatus::NotConnected);
    EXPECT_THROW(socket.send(Bytes{1}), platform::TcpSocketError);
}

}  // namespace
