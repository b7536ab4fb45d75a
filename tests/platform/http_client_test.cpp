/*
 * Runs the HTTP client and the JSON helper on top of it against servers on the loopback interface.
 * A request is started, then the test clock is pumped frame by frame until the callback has stored
 * its result, because replies are delivered only as frames pass. The raw client reports status,
 * body and error text, while httpGetJson reduces these to an error flag and a document. The tests
 * cover bad replies, time-outs, size limits, exceptions in callbacks, and what may appear in the
 * log. One test needs a reply without end and brings its own socket server with a thread.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "lib/Utils.h"
#include "platform/HttpClient.h"
#include "platform/Scheduler.h"
#include "support/ClientTest.h"
#include "support/FramePump.h"
#include "support/LoopbackHttpServer.h"

namespace {

using qz::Json;

struct HttpTest : testsupport::ClientTest {
    // Resets the shared client before the fixture's server member is destroyed, so no request is
    // carried into the next test.
    ~HttpTest() override { platform::HttpClient::shared().reset(); }

    struct Outcome {
        bool error = false;
        Json document;
    };
    // httpGetJson, pumped until its callback ran.
    std::optional<Outcome> getJson(const std::string& pathAndQuery) {
        // Stays empty if the pump gives up before the callback ran, which callers tell apart from
        // a reported error by checking the optional first.
        std::optional<Outcome> outcome;
        qz::httpGetJson(server.url(pathAndQuery), [&](bool error, const Json& document) {
            outcome = Outcome{error, document};
        });
        testsupport::pumpUntil(clock, [&] { return outcome.has_value(); });
        return outcome;
    }

    testsupport::LoopbackHttpServer server;
};

TEST_F(HttpTest, GetJsonSuccessAndFailures) {
    server.reply("/ok", 200, R"({"sessionid":"s1","list":[1,2]})");
    server.reply("/text", 200, "<html>busy</html>", "text/html");
    server.reply("/empty", 200, "");
    server.reply("/missing", 404, R"({"message":0})");
    server.reply("/broken", 500, "oops", "text/plain");
    // A server list nested 200,000 deep: copying it once overflowed the stack.
    server.reply("/deep", 200, "{\"servers\":" + std::string(200000, '[') + std::string(200000, ']') + "}");

    // The query is not part of the registered path: "/ok?uid=1" is answered by the reply for
    // "/ok".
    const auto ok = getJson("/ok?uid=1");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->error);
    EXPECT_EQ(ok->document, (Json{{"sessionid", "s1"}, {"list", {1, 2}}}));

    // Status 200 is not enough: text that is no JSON, an empty body and too deep nesting fail as
    // well. "/missing" has a valid JSON body, but its 404 makes the document null all the same.
    // "/unknown" has no reply registered.
    for (const char* path : {"/text", "/empty", "/missing", "/broken", "/unknown", "/deep"}) {
        const auto failed = getJson(path);
        ASSERT_TRUE(failed) << path;
        EXPECT_TRUE(failed->error) << path;
        EXPECT_TRUE(failed->document.is_null()) << path;
    }
    EXPECT_TRUE(
        console.contains("/deep: the reply is refused: " + server.url("/deep") + " nests deeper than 128 levels"))
        << console.text();
    EXPECT_EQ(server.requests().at(0).query, "uid=1");
    EXPECT_EQ(platform::HttpClient::shared().pending(), 0u);
    EXPECT_EQ(platform::Scheduler::shared().size(), 0u);  // no update left once nothing is pending
}

TEST_F(HttpTest, GetJsonLogsTheAddressWithoutItsQuery) {
    server.reply("/loginServlet", 200, R"({"sessionid":"abc"})");
    const auto outcome = getJson("/loginServlet?uid=u1&token=SECRET123#frag");
    ASSERT_TRUE(outcome);
    // The line break right after the path proves that nothing of the query or fragment follows it.
    EXPECT_TRUE(console.contains("[HTTP] GET " + server.url("/loginServlet") + "\n")) << console.text();
    EXPECT_FALSE(console.contains("SECRET123"));
    EXPECT_FALSE(console.contains("uid="));
    EXPECT_FALSE(console.contains("abc"));  // nor the body
}

TEST_F(HttpTest, TimeOutCountsOnTheWallClock) {
    server.hold("/slow", 200, R"({"late":true})");
    std::optional<Outcome> outcome;
    // Taken before the request starts, so the limit is measured from the sending and not from the
    // arrival at the server.
    const double sentMs = clock.nowMs();
    qz::httpGetJson(server.url("/slow"), [&](bool error, const Json& document) { outcome = Outcome{error, document}; });
    // Once the request reached the server, the held reply gives no answer before 10 s.
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [&] { return !server.requests().empty(); }, 600, 0.001));
    // Time already spent on pumping is subtracted: had it used 40 ms, this would advance 9.95 s.
    // Either way the clock ends 9,990 ms after the sending, and the 10 ms that follow reach the
    // limit exactly.
    clock.advance((sentMs + 9990 - clock.nowMs()) / 1000.0, 0.5);
    EXPECT_FALSE(outcome);
    clock.advance(0.01, 0.01);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->error);
    EXPECT_TRUE(outcome->document.is_null());
    server.release();
}

// Unlike the JSON helper, the client passes on an error status together with its body. Status 0
// means that no usable reply came, and the error text says why.
TEST_F(HttpTest, ClientReportsStatusBodyAndTransportFailures) {
    server.reply("/teapot", 418, "short and stout", "text/plain");
    std::optional<platform::HttpResponse> reply;
    platform::HttpClient::shared().get(server.url("/teapot"), 10, [&](const platform::HttpResponse& r) { reply = r; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, 418);
    EXPECT_EQ(reply->body, "short and stout");
    EXPECT_FALSE(reply->timedOut);

    // Nobody listens there any more: an error, no status.
    int closedPort = 0;
    {
        // Started only to obtain a port number; the server is gone at the end of the block, so a
        // connection to that port fails.
        testsupport::LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    reply.reset();
    platform::HttpClient::shared().get("http://127.0.0.1:" + std::to_string(closedPort) + "/x?token=T", 10,
                                       [&](const platform::HttpResponse& r) { reply = r; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, 0);
    EXPECT_FALSE(reply->error.empty());
    // Error texts may end up in logs, so the query must not appear in them.
    EXPECT_EQ(reply->error.find("token"), std::string::npos);

    // Only HTTP: another scheme is refused, not fetched.
    reply.reset();
    platform::HttpClient::shared().get("file:///etc/passwd", 10, [&](const platform::HttpResponse& r) { reply = r; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, 0);
    EXPECT_TRUE(reply->body.empty());
}

// The callback for "/a" starts "/b" and then throws. The exception must reach the error list once,
// marked "http", and must not stop the request that was started just before it.
TEST_F(HttpTest, CallbacksRunUnderTheGuardAndMayStartRequests) {
    server.reply("/a", 200, "{}");
    server.reply("/b", 200, "[]");
    bool second = false;
    qz::httpGetJson(server.url("/a"), [&](bool, const Json&) {
        qz::httpGetJson(server.url("/b"),
                        [&](bool error, const Json& document) { second = !error && document.is_array(); });
        // Thrown last, so that "/b" is already under way when the callback fails.
        throw qz::Error("listener failed");
    });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return second; }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "listener failed");
    EXPECT_EQ(errors[0].where, "http");
}

TEST_F(HttpTest, PostSendsTheFormBodyIntact) {
    server.reply("/reportError.php", 200, "ok", "text/plain");
    const std::string body =
        platform::HttpClient::formEncode({{"title", "a&b=c\nd"}, {"msg", "stack traceback:\n\t1 2"}, {"uid", ""}});
    // A space becomes %20 rather than a plus sign, separators inside values are escaped so that
    // they cannot split a field, and an empty value keeps its name and equals sign.
    EXPECT_EQ(body, "title=a%26b%3Dc%0Ad&msg=stack%20traceback%3A%0A%091%202&uid=");
    std::optional<platform::HttpResponse> response;
    platform::HttpClient::shared().post(server.url("/reportError.php"), body, 10,
                                        [&](const platform::HttpResponse& r) { response = r; });
    testsupport::pumpUntil(clock, [&] { return response.has_value(); });
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    // The server must receive the encoded text byte for byte, without a second round of encoding.
    EXPECT_EQ(server.requests()[0].body, body);
}

// A server that answers every request with a chunked body that never ends (it stops only when the
// client hangs up, or after `cap` bytes so that a client without a bound cannot hang the test).
class EndlessChunkedServer {
public:
    // The port stays 0 in the address, so the system picks a free one and getsockname reads it
    // back. The thread starts last, when the socket and the port are set.
    explicit EndlessChunkedServer(std::size_t cap) : cap_(cap) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The shutdown wakes a thread still waiting in accept. The descriptor is closed only after the
    // join, so the thread never works with a number that has been given to something else.
    ~EndlessChunkedServer() {
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/serverListServlet"; }
    std::size_t sent() const { return sent_; }

private:
    // Serves a single connection. The request is read once and its content ignored, as the answer
    // is the same for any path.
    void serve() {
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) return;
        char request[4096];
        (void)::recv(fd, request, sizeof request, 0);
        std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        // The chunk size is written in hexadecimal: 10000 is 65,536, the number of brackets that
        // follow. The zero-length chunk that would end the body is never sent.
        const std::string chunk = "10000\r\n" + std::string(0x10000, '[') + "\r\n";
        while (sent_ < cap_) {
            out += chunk;
            // Without MSG_NOSIGNAL, sending to a client that has hung up would raise SIGPIPE and
            // end the whole test process.
            const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent_ += static_cast<std::size_t>(n);
            // A send may take only part of the data; the rest stays in front of the next chunk, so
            // the framing remains intact.
            out.erase(0, static_cast<std::size_t>(n));
        }
        ::close(fd);
    }

    std::size_t cap_;
    int listenFd_ = -1;
    int port_ = 0;
    // Written by the server thread while the test reads it, hence atomic.
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

TEST_F(HttpTest, AReplyBodyBeyondTheLimitEndsTheTransfer) {
    // An endless chunked reply once grew the body until the time-out.
    constexpr std::size_t kCap = std::size_t{256} << 20;
    EndlessChunkedServer endless(kCap);
    std::optional<platform::HttpResponse> reply;
    platform::HttpClient::shared().get(endless.url(), 10, [&](const platform::HttpResponse& r) { reply = r; });
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [&] { return reply.has_value(); }, 100000, 0.0001));
    EXPECT_EQ(reply->status, 0);
    EXPECT_FALSE(reply->timedOut);
    EXPECT_EQ(reply->error, "reply body over the limit of 4194304 bytes");
    EXPECT_TRUE(reply->body.empty());
    // Fewer bytes than the cap means that the client hung up, rather than the server running out.
    // The cap is 64 times the client's limit of 4 MiB.
    EXPECT_LT(endless.sent(), kCap);

    // A declared length beyond a request's own limit, and a body within it.
    server.reply("/big", 200, std::string(5000, 'x'), "text/plain");
    // The limit is inclusive: a body of 5,000 bytes fails at 4,999 and passes at 5,000.
    for (const std::size_t limit : {std::size_t{4999}, std::size_t{5000}}) {
        platform::HttpRequest request;
        request.url = server.url("/big");
        request.maxBodyBytes = limit;
        reply.reset();
        platform::HttpClient::shared().send(request, [&](const platform::HttpResponse& r) { reply = r; });
        ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return reply.has_value(); }));
        EXPECT_EQ(reply->status, limit == 5000 ? 200 : 0) << limit;
        // A refused reply hands over no part of its body.
        EXPECT_EQ(reply->body.size(), limit == 5000 ? 5000u : 0u) << limit;
    }
}

// Letters, digits and - . _ ~ stay as they are. Everything else becomes a percent sign with two
// upper-case hex digits per byte, so one CJK character turns into three groups.
TEST(HttpEncoding, UrlEncodeKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(platform::HttpClient::urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(platform::HttpClient::urlEncode(" +/?%"), "%20%2B%2F%3F%25");
    EXPECT_EQ(platform::HttpClient::urlEncode("\xE4\xB8\xAD"), "%E4%B8%AD");  // UTF-8 bytes of a CJK character
}

}  // namespace
