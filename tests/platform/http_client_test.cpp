#include <gtest/gtest.h>

#include <optional>

#include "lib/Utils.h"
#include "platform/HttpClient.h"
#include "platform/Scheduler.h"
#include "support/ClientTest.h"
#include "support/FramePump.h"
#include "support/LoopbackHttpServer.h"

namespace {

using qz::Json;

struct HttpTest : testsupport::ClientTest {
    ~HttpTest() override { platform::HttpClient::shared().reset(); }

    struct Outcome {
        bool error = false;
        Json document;
    };
    // httpGetJson, pumped until its callback ran.
    std::optional<Outcome> getJson(const std::string& pathAndQuery) {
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

    const auto ok = getJson("/ok?uid=1");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->error);
    EXPECT_EQ(ok->document, (Json{{"sessionid", "s1"}, {"list", {1, 2}}}));

    for (const char* path : {"/text", "/empty", "/missing", "/broken", "/unknown"}) {
        const auto failed = getJson(path);
        ASSERT_TRUE(failed) << path;
        EXPECT_TRUE(failed->error) << path;
        EXPECT_TRUE(failed->document.is_null()) << path;
    }
    EXPECT_EQ(server.requests().at(0).query, "uid=1");
    EXPECT_EQ(platform::HttpClient::shared().pending(), 0u);
    EXPECT_EQ(platform::Scheduler::shared().size(), 0u);  // no update left once nothing is pending
}

TEST_F(HttpTest, GetJsonLogsTheAddressWithoutItsQuery) {
    server.reply("/loginServlet", 200, R"({"sessionid":"abc"})");
    const auto outcome = getJson("/loginServlet?uid=u1&token=SECRET123#frag");
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(console.contains("[HTTP] GET " + server.url("/loginServlet") + "\n")) << console.text();
    EXPECT_FALSE(console.contains("SECRET123"));
    EXPECT_FALSE(console.contains("uid="));
    EXPECT_FALSE(console.contains("abc"));  // nor the body
}

TEST_F(HttpTest, TimeOutCountsOnTheWallClock) {
    server.hold("/slow", 200, R"({"late":true})");
    std::optional<Outcome> outcome;
    const double sentMs = clock.nowMs();
    qz::httpGetJson(server.url("/slow"), [&](bool error, const Json& document) { outcome = Outcome{error, document}; });
    // Once the request reached the server, the held reply gives no answer before 10 s.
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [&] { return !server.requests().empty(); }, 600, 0.001));
    clock.advance((sentMs + 9990 - clock.nowMs()) / 1000.0, 0.5);
    EXPECT_FALSE(outcome);
    clock.advance(0.01, 0.01);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->error);
    EXPECT_TRUE(outcome->document.is_null());
    server.release();
}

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
        testsupport::LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    reply.reset();
    platform::HttpClient::shared().get("http://127.0.0.1:" + std::to_string(closedPort) + "/x?token=T", 10,
                                       [&](const platform::HttpResponse& r) { reply = r; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, 0);
    EXPECT_FALSE(reply->error.empty());
    EXPECT_EQ(reply->error.find("token"), std::string::npos);

    // Only HTTP: another scheme is refused, not fetched.
    reply.reset();
    platform::HttpClient::shared().get("file:///etc/passwd", 10, [&](const platform::HttpResponse& r) { reply = r; });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, 0);
    EXPECT_TRUE(reply->body.empty());
}

TEST_F(HttpTest, CallbacksRunUnderTheGuardAndMayStartRequests) {
    server.reply("/a", 200, "{}");
    server.reply("/b", 200, "[]");
    bool second = false;
    qz::httpGetJson(server.url("/a"), [&](bool, const Json&) {
        qz::httpGetJson(server.url("/b"),
                        [&](bool error, const Json& document) { second = !error && document.is_array(); });
        throw qz::Error("listener failed");
    });
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return second; }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "listener failed");
    EXPECT_EQ(errors[0].where, "http");
}

TEST_F(HttpTest, PostSendsTheFormBodyIntact) {
    server.reply("/reportError.php", 200, "ok", "text/plain");
    const std::string body = platform::HttpClient::formEncode(
        {{"title", "a&b=c\nd"}, {"msg", "stack traceback:\n\t1 2"}, {"uid", ""}});
    EXPECT_EQ(body, "title=a%26b%3Dc%0Ad&msg=stack%20traceback%3A%0A%091%202&uid=");
    std::optional<platform::HttpResponse> response;
    platform::HttpClient::shared().post(server.url("/reportError.php"), body, 10,
                                        [&](const platform::HttpResponse& r) { response = r; });
    testsupport::pumpUntil(clock, [&] { return response.has_value(); });
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].body, body);
}

TEST(HttpEncoding, UrlEncodeKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(platform::HttpClient::urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(platform::HttpClient::urlEncode(" +/?%"), "%20%2B%2F%3F%25");
    EXPECT_EQ(platform::HttpClient::urlEncode("\xE4\xB8\xAD"), "%E4%B8%AD");  // UTF-8 bytes of a CJK character
}

}  // namespace
