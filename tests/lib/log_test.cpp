/*
 * Checks the text formatter, the tagged log lines and the timing marks through their visible
 * results. The formatter tests call it directly and compare the returned text or the message of
 * the qz::Error it throws, and a random run then mixes formats and values from a fixed seed. The
 * LogLines tests print through the log functions and read the outcome from the fixture's captured
 * console, clearing it between steps so that each comparison sees just the latest output. Time
 * comes from the fixture's clock, which moves when a test sets it.
 */
#include "lib/Log.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/ClientTest.h"

namespace {

using qz::Json;

// The calls run while the array is being built, so a row that throws ends the test before a single
// comparison is made. Rows that merely give the wrong text are reported one by one.
TEST(Log, FormatsTheClientsConversions) {
    const struct {
        const char* expected;
        std::string actual;
    } cases[] = {
        {"7 -3 +5", qz::format("%d %i %+d", 7, -3, 5)},
        {"  42|42   |00042", qz::format("%4d|%-5d|%05d", 42, 42, 42)},
        {"01:02:03", qz::format("%.2d:%.2d:%.2d", 1, 2, 3)},
        {"ff FF? 0xff", qz::format("%x %s %#x", 255, "FF?", 255)},
        {"3.14 2.500 1e+20 0.1", qz::format("%.2f %.03f %g %g", 3.14159, 2.5, 1e20, 0.1)},
        {"x  | ab|abc", qz::format("%-3s|%3s|%.3s", "x", "ab", "abcdef")},
        {"A 100% [ B]", qz::format("%c %d%% [%2c]", 65, 100, 'B')},
        {"nil true 5 2.5 text", qz::format("%s %s %s %s %s", nullptr, true, 5, 2.5, std::string("text"))},
        {"3", qz::format("%d", 3.0)},  // a real without a fraction is a whole number
        {"18446744073709551615", qz::format("%d", ~0ull)},
        {"1 two 3 nil", qz::format("%d %s %s %s", Json(1), Json("two"), Json(3.0), Json())},
        {"no conversions", qz::format("no conversions")},
        {"", qz::format("")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Calls are wrapped in functions so that they throw inside the loop's try block and not while the
// table is built. A row that throws nothing is recorded as a failure and the loop goes on to the
// next.
TEST(Log, FormatterRefusesMismatches) {
    const struct {
        const char* why;
        std::function<std::string()> call;
        const char* message;  // a part of the error's text
    } cases[] = {
        {"too few values", [] { return qz::format("%d and %d", 1); }, "no value for '%d' (conversion 2)"},
        {"too many values", [] { return qz::format("%d", 1, 2); }, "2 values given for 1 conversions"},
        {"a value for a plain text", [] { return qz::format("100%%", 1); }, "1 values given for 0 conversions"},
        {"text for %d", [] { return qz::format("%d", "7"); }, "'%d' (value 1) takes a whole number, got a text"},
        {"fraction for %d", [] { return qz::format("%d", 2.5); }, "takes a whole number, got a real"},
        {"nothing for %d", [] { return qz::format("%x", nullptr); }, "got nothing"},
        {"boolean for %f", [] { return qz::format("%f", true); }, "'%f' (value 1) takes a number, got a boolean"},
        {"text for %g", [] { return qz::format("%g", "1"); }, "takes a number"},
        {"unknown conversion", [] { return qz::format("%n", 1); }, "invalid conversion '%n'"},
        {"pointer conversion", [] { return qz::format("%p", 1); }, "invalid conversion '%p'"},
        {"star width", [] { return qz::format("%*d", 1, 2); }, "invalid conversion '%*'"},
        {"length modifier", [] { return qz::format("%ld", 1); }, "invalid conversion '%l'"},
        {"three-digit width", [] { return qz::format("%100d", 1); }, "too long"},
        {"dangling percent", [] { return qz::format("50%"); }, "unfinished conversion '%'"},
        {"flag without meaning", [] { return qz::format("%05s", "a"); }, "flag not allowed in '%05s'"},
        {"hash on %d", [] { return qz::format("%#d", 1); }, "flag not allowed"},
        {"no character", [] { return qz::format("%c", 300); }, "is not a character"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.why << ": no error";
        } catch (const qz::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.why << ": " << e.what();
            // Searching backwards from position 0 can match at index 0 alone, which makes this a
            // test of the prefix.
            EXPECT_EQ(std::string(e.what()).rfind("bad format: ", 0), 0u) << e.what();
        }
    }
}

// Formats made of the formatter's own alphabet, with values of every kind: each one is either
// formatted or refused with qz::Error, never anything worse (the sanitizers watch the rest).
TEST(Log, FormatterSurvivesArbitraryFormats) {
    // The fixed seed gives the same sequence of formats on each run, so a failing round can be
    // reproduced.
    std::mt19937 random(1234);
    // The percent sign fills 3 of the 30 places, so about one character in ten starts or escapes a
    // conversion.
    const std::string alphabet = "%%%-+ #0123456789.dixfgsclnp*a";
    // The extremes are deliberate: 1e300 needs 301 digits before the point under %f, and -7 and
    // 300 lie outside the range of a character.
    const std::vector<qz::FormatValue> kinds = {
        std::monostate{}, true, std::int64_t{-7}, std::uint64_t{300}, 1e300, -0.5, std::string("text")};
    int formatted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string format;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) format.push_back(alphabet[random() % alphabet.size()]);
        std::vector<qz::FormatValue> values;
        const int count = static_cast<int>(random() % 3);
        for (int i = 0; i < count; ++i) values.push_back(kinds[random() % kinds.size()]);
        // An exception of another type is not caught here and fails the test.
        try {
            qz::formatValues(format, values);
            ++formatted;
        } catch (const qz::Error&) {
        }
    }
    // Shows that the loop does not just collect refusals. An empty format without values is valid
    // and comes up in about 1 of 36 rounds (1/12 for the length, 1/3 for the count), some 80 times
    // in 3000.
    EXPECT_GT(formatted, 0);
}

struct LogLines : testsupport::ClientTest {};

TEST_F(LogLines, TaggedLines) {
    qz::printLog("net", "%s has %d", "queue", 3);
    qz::printInfo("ready");
    EXPECT_EQ(console.text(), "[NET] queue has 3\n[INFO] ready\n");
    console.clear();
    qz::printError("failed: %s", "x");
    // The frames below the heading differ between builds, so the comparison stops at the
    // traceback's first line.
    EXPECT_EQ(console.text().rfind("[ERR] failed: x\nstack traceback:\n", 0), 0u) << console.text();
    console.clear();
    // A format that came from data cannot reach printf.
    EXPECT_THROW(qz::printLog("x", "%s%s%n"), qz::Error);
    // The refusal comes before anything is written, so not even the tag is left on the console.
    EXPECT_EQ(console.text(), "");
}

TEST_F(LogLines, TimingMarks) {
    // Ending a mark that was never started prints nothing; a line from it would show up in the
    // comparison below.
    qz::debug_timeEnd("never");
    qz::debug_time("LoadingGame");
    // Moving the clock by hand makes the elapsed time 12.5 ms whatever the speed of the machine.
    clock.setNowMs(clock.nowMs() + 12.5);
    qz::debug_timeEnd("LoadingGame");
    EXPECT_EQ(console.text(), "LoadingGame :  12.500 ms\n");
    console.clear();
    qz::debug_timeEnd("LoadingGame");  // forgotten after the first end
    EXPECT_EQ(console.text(), "");
    qz::debug_time("%s%d");  // a label is data, not a format
    qz::debug_timeEnd("%s%d");
    EXPECT_EQ(console.text(), "%s%d :  0.000 ms\n");
}

}  // namespace
