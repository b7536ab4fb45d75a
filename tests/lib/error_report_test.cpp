/*
 * Sends error reports to a real HTTP server on the loopback interface and checks what arrives: the
 * form fields, their encoding, how failures are handled and how floods are limited. ReportError
 * only starts a request, so a test calls it, pumps frames through received() until enough requests
 * are in, and splits the body with decodeForm. The fields have a fixed order, and the tests read
 * them by position: 2 is the title, 3 the message, 4 and 5 the channel and package names, 6 and 7
 * the account's server and uid. Time comes from the fixture's clock, so a whole interval passes
 * without waiting for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/Config.h"
#include "lib/Device.h"
#include "lib/ErrorHandler.h"
#include "lib/ErrorReport.h"
#include "platform/ErrorGuard.h"
#include "platform/HttpClient.h"
#include "sdk/ClientInfo.h"
#include "support/ClientTest.h"
#include "support/FramePump.h"
#include "support/LoopbackHttpServer.h"

namespace {

using qz::Json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Returns -1 for a character that is not a hex digit, which decodeForm uses to leave a malformed
// escape as it stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The form as the report server reads it: names and values percent-decoded, in order. A raw "&",
// "=" or line break inside a value would break it apart, and shows up as a wrong field list.
Fields decodeForm(const std::string& body) {
    auto decode = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // An escape needs two characters after the percent sign. In "%26" at position 0 the
            // test is 2 < 3, and 2 * 16 + 6 gives 38, the "&". A cut-off "%2" fails it and is
            // copied literally.
            if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
                out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
                i += 2;
            } else {
                out.push_back(text[i] == '+' ? ' ' : text[i]);
            }
        }
        return out;
    };
    Fields fields;
    std::size_t start = 0;
    // The comparison includes the end, so an empty body or a trailing "&" yields one more empty
    // field instead of vanishing. After the last pair, start is size + 1 and the loop stops.
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        // Splits at the first "=" only, so later ones stay in the value. A piece without "="
        // becomes a name with an empty value.
        fields.emplace_back(decode(pair.substr(0, eq)), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

struct ErrorReportTest : testsupport::ClientTest {
    // ClientInfo is reset so that no channel from an earlier test shows up in the form.
    ErrorReportTest() {
        server.reply("/reportError.php", 200, "thanks", "text/plain");
        qz::config().G_REPORTSERVER = server.url("/");
        qz::ClientInfo::shared().reset();
    }
    ~ErrorReportTest() override {
        // The client is reset while the server member still exists, since members are destroyed
        // only after this body.
        platform::HttpClient::shared().reset();
        qz::ErrorReport::setAccountHook({});
        qz::ClientInfo::shared().reset();
        qz::Config::current() = qz::Config{};
    }

    // The bodies that reached the report server once `count` requests came in.
    std::vector<testsupport::LoopbackHttpServer::Request> received(std::size_t count = 1) {
        // A timeout is recorded as a failure but does not stop the test, so the list may be
        // shorter than asked for; callers that index with at() then get an exception instead of a
        // read past the end. It may also be longer, which is why some tests compare the exact
        // size.
        EXPECT_TRUE(testsupport::pumpUntil(clock, [&] { return server.requests().size() >= count; }));
        return server.requests();
    }

    testsupport::LoopbackHttpServer server;
};

TEST_F(ErrorReportTest, ErrorReportFormArrivesIntactWithNoChannelOrAccountYet) {
    // The title holds the characters that would break a form if sent raw: the separator, the
    // equals sign, the percent sign and a line break.
    const std::string title = "bad & worse = 100%\r\nsecond line";
    const std::string traceback = "stack traceback:\n\t#0 a+b=c&d";
    qz::ReportError(title, traceback);
    const auto requests = received();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/reportError.php");
    const Fields expected = {
        {"version", "0.1.10"}, {"device", qz::device::platform()},
        {"title", title},      {"msg", traceback},
        {"channelName", ""},   {"packageName", ""},
        {"server", ""},        {"uid", ""},
    };
    EXPECT_EQ(decodeForm(requests[0].body), expected) << requests[0].body;
    EXPECT_EQ(requests[0].body.find('\n'), std::string::npos);
}

TEST_F(ErrorReportTest, ErrorReportCarriesChannelAndAccountButNeverTheKey) {
    qz::ClientInfo::shared().loadDesktop("com.drolm.player.test");
    qz::ClientInfo::shared().copyFrom({{"channelName", "JY"},
                                       {"packageName", "com.quorvel.tovask.android.uc"},
                                       {"private_key", "5ec2e7000000000ff"}});
    qz::ErrorReport::setAccountHook([] { return qz::ReportAccount{"s1", "uid 9&x"}; });
    qz::ReportError("t", "m");
    auto fields = decodeForm(received().at(0).body);
    EXPECT_EQ(fields.at(4), (std::pair<std::string, std::string>{"channelName", "JY"}));
    EXPECT_EQ(fields.at(5).second, "com.quorvel.tovask.android.uc");
    EXPECT_EQ(fields.at(6).second, "s1");
    EXPECT_EQ(fields.at(7).second, "uid 9&x");
    // Searching for just the start of the key in the raw body also catches a shortened key, or one
    // placed in another field.
    EXPECT_EQ(server.requests()[0].body.find("5ec2e7"), std::string::npos);

    // An account hook that fails leaves the account fields empty; the report still goes.
    qz::ErrorReport::setAccountHook([]() -> qz::ReportAccount { throw qz::Error("no account store"); });
    qz::ReportError("t2", "m2");
    fields = decodeForm(received(2).at(1).body);
    EXPECT_EQ(fields.at(2).second, "t2");
    EXPECT_EQ(fields.at(6).second, "");
    EXPECT_EQ(fields.at(7).second, "");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ErrorReportTest, ErrorReportIsSentOnceAndMissesAreOnlyLogged) {
    server.reply("/reportError.php", 500, "down", "text/plain");
    qz::ReportError("t", "m");
    ASSERT_EQ(received().size(), 1u);
    // The answer came and was not read: no retry, nothing said about it.
    ASSERT_TRUE(testsupport::pumpUntil(clock, [] { return platform::HttpClient::shared().pending() == 0; }));
    clock.advance(30, 0.5);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(console.contains("[REPORT]"));
    // (Other titles below: a title is sent once per interval.)

    int closedPort = 0;
    {
        // The server closes at the end of the block, which leaves a port number where nobody
        // listens, so the connection fails.
        testsupport::LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    qz::config().G_REPORTSERVER = "http://127.0.0.1:" + std::to_string(closedPort);
    qz::ReportError("t2", "m");
    EXPECT_TRUE(testsupport::pumpUntil(clock, [&] { return console.contains("[REPORT] error report not delivered"); }));
    EXPECT_TRUE(errors.empty());

    qz::config().G_REPORTSERVER.clear();
    qz::ReportError("t3", "m");
    EXPECT_TRUE(console.contains("error report not sent: no report server"));
    // Without a server address the report is dropped before a request is made, so nothing is left
    // in the queue.
    EXPECT_EQ(platform::HttpClient::shared().pending(), 0u);
}

TEST_F(ErrorReportTest, ErrorHandlerLogsBetweenRulesReportsAndTheClientGoesOn) {
    qz::ErrorHandler::install();
    bool after = false;
    // The guard catches the error and returns false. The second guarded call shows that the client
    // keeps running afterwards.
    EXPECT_FALSE(platform::guard("timer", [] { throw qz::Error("boom & bust"); }));
    platform::guard("timer", [&] { after = true; });
    EXPECT_TRUE(after);

    const std::string rule(40, '-');
    const std::string& text = console.text();
    const auto head = text.find(rule + "\nC++ ERROR: boom & bust\n\nstack traceback:");
    ASSERT_NE(head, std::string::npos) << text;
    // The search starts behind the opening rule, so the match has to be the closing one.
    const auto tail = text.find("\n" + rule + "\n", head + rule.size());
    EXPECT_NE(tail, std::string::npos) << text;
    // A run of 41 dashes would contain the 40 looked for above, so only this check fixes the exact
    // length.
    EXPECT_EQ(text.find(std::string(41, '-')), std::string::npos);

    const auto fields = decodeForm(received().at(0).body);
    EXPECT_EQ(fields.at(2).second, "boom & bust");
    EXPECT_TRUE(fields.at(3).second.starts_with("stack traceback:"));

    // Callers that caught the error themselves hand it over the same way.
    qz::ErrorHandler::trackback("caught elsewhere");
    EXPECT_TRUE(console.contains(rule + "\nC++ ERROR: caught elsewhere\n"));
    EXPECT_EQ(decodeForm(received(2).at(1).body).at(2).second, "caught elsewhere");
}

TEST_F(ErrorReportTest, AFloodOfErrorsIsSentOncePerIntervalWithItsCount) {
    // 10,000 bad frames were 10,000 reports.
    for (int i = 0; i < 10000; ++i) qz::ReportError("cannot decode a server frame", "tb " + std::to_string(i));
    // Titles that differ (an offset in the message) are bounded too.
    for (int i = 0; i < 30; ++i) qz::ReportError("bad frame " + std::to_string(i), "tb");
    // The limit works out as 10. The first title and "bad frame 0" to "bad frame 8" go at once.
    // Held back are 9999 repeats of the first title and the 21 titles from "bad frame 9" to "bad
    // frame 29".
    const std::size_t perInterval = qz::ErrorReport::kMaxPerInterval;
    ASSERT_EQ(received(perInterval).size(), perInterval);
    clock.advance(10, 0.5);
    EXPECT_EQ(server.requests().size(), perInterval);
    const auto titleOf = [](const auto& request) { return decodeForm(request.body).at(2).second; };
    const auto first = server.requests();  // in the order they arrived, which may differ from the sending
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [&](const auto& r) { return titleOf(r) == "cannot decode a server frame"; }),
              1);

    // At the interval's end the held-back counts go: the first title, the next nine titles
    // (once each), and the rest under one title.
    clock.advance(qz::ErrorReport::kIntervalSeconds - 10, 0.5);
    // The extra one is the collective report: one summary for the repeated title, nine for "bad
    // frame 9" to "bad frame 17", and one for the remaining 12 titles, 11 in all after the first
    // 10.
    const auto all = received(2 * perInterval + 1);
    ASSERT_EQ(all.size(), 2 * perInterval + 1);
    std::map<std::string, std::string> summaries;
    // The first perInterval entries are the reports sent at once. The rest are keyed by title
    // because their arrival order is not fixed; a missing title reads as an empty text and fails
    // the comparison.
    for (std::size_t i = perInterval; i < all.size(); ++i)
        summaries[titleOf(all[i])] = decodeForm(all[i].body).at(3).second;
    EXPECT_EQ(summaries["cannot decode a server frame"], "9999 more in 60 s; the last:\ntb 9999");
    EXPECT_EQ(summaries["bad frame 9"], "1 more in 60 s; the last:\ntb");
    EXPECT_EQ(summaries[qz::ErrorReport::kOtherTitle], "12 more in 60 s; the last:\ntb");

    // A new interval: the title is sent at once again.
    qz::ReportError("cannot decode a server frame", "again");
    EXPECT_EQ(decodeForm(received(all.size() + 1).back().body).at(3).second, "again");
}

}  // namespace
