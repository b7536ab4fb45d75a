/*
 * Pins down the results of the general helpers, mostly through tables of inputs and expected
 * outputs, and then of file lookup through search paths. The plain helpers need no fixture,
 * logging tests read the captured console, and file tests work in a temporary folder. Code that
 * changes process-wide state, such as environment variables or the shared file object, saves the
 * old value first and puts it back, so that later tests do not depend on the order of runs.
 */
#include "lib/Utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/FileUtils.h"
#include "support/ClientTest.h"

namespace {

using qz::Json;

TEST(Utils, FormatDate) {
    // Fractions of a second are cut off, not rounded, and hours do not wrap at 24: 25 * 3600 gives
    // 25:00:00, and 360000 widens the hour field to three digits.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {3661, "01:01:01"}, {25 * 3600, "25:00:00"}, {0, "00:00:00"},
        {59.9, "00:00:59"}, {360000, "100:00:00"},   {-5, "00:00:00"},  // a countdown past its end shows zero
    };
    for (const auto& c : cases) EXPECT_EQ(qz::formatDate(c.seconds), c.text) << c.seconds;
}

TEST(Utils, RoundLmodAndDegree) {
    // Halves go towards positive infinity, unlike std::round, which goes away from zero: -2.5
    // becomes -2, while -2.51 is past the half and becomes -3.
    const struct { double x, rounded; } rounds[] = {{2.5, 3}, {-2.5, -2}, {2.49, 2}, {-2.51, -3}, {0, 0}};
    for (const auto& c : rounds) EXPECT_EQ(qz::round(c.x), c.rounded) << c.x;

    // A modulo for one-based positions: the results run from 1 to b, so a multiple of b gives b
    // where a plain modulo gives 0. For b = 3, 6 gives 3 and 7 wraps to 1.
    const struct {
        double a, b, result;
    } mods[] = {{3, 2, 1}, {4, 2, 2}, {0, 2, 0}, {1, 2, 1}, {2, 2, 2}, {5, 3, 2}, {6, 3, 3}, {7, 3, 1}};
    for (const auto& c : mods) EXPECT_EQ(qz::lmod(c.a, c.b), c.result) << c.a << " lmod " << c.b;

    // The factor that turns radians into degrees.
    EXPECT_DOUBLE_EQ(qz::degree * 3.14159265358979323846, 180.0);
}

TEST(Utils, NumberFmtPercent) {
    // A bare number is scaled by 100 and shown with at most two decimals, without trailing zeros
    // or a negative zero. In a record, type decides: 2 scales the value whatever its size, 1
    // scales 0.2 but returns 0, 1 and 5 as numbers, and another or absent type returns the value
    // unchanged. A record without a value gives null.
    const struct {
        Json value;
        Json result;
    } cases[] = {
        {0.05, "5%"},
        {0.3, "30%"},
        {1.5, "150%"},
        {0.125, "12.5%"},  // not cut to "12.%"
        {10, "1000%"},     // not cut to "100%"
        {0.12345, "12.35%"},
        {0, "0%"},
        {-0.00001, "0%"},
        {{{"type", 1}, {"value", 5}}, 5},  // not a fraction: the bare number
        {{{"type", 1}, {"value", 0.2}}, "20%"},
        {{{"type", 2}, {"value", 0.2}}, "20%"},
        {{{"type", 2}, {"value", 3}}, "300%"},
        {{{"type", 1}, {"value", 1}}, 1},
        {{{"type", 1}, {"value", 0}}, 0},
        {{{"type", 3}, {"value", 0.5}}, 0.5},
        {{{"value", 0.5}}, 0.5},
        {{{"type", 2}}, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(qz::numberFmt(c.value, "%"), c.result) << c.value.dump();
    // Numeric text is not converted; a string is an error.
    EXPECT_THROW(qz::numberFmt("0.5", "%"), qz::Error);
}

TEST(Utils, NumberFmtOtherKinds) {
    // Without a kind the number is floored, not truncated, which shows for negatives: -7.1 gives
    // -8.
    EXPECT_EQ(qz::numberFmt(7.9), Json(7));
    EXPECT_TRUE(qz::numberFmt(7.9).is_number_integer());
    EXPECT_EQ(qz::numberFmt(-7.1), Json(-8));
    EXPECT_EQ(qz::numberFmt(7.9, "x"), Json());
    EXPECT_EQ(qz::numberFmt(7.9, ""), Json());  // an empty kind is a kind, not none

    const char* previous = std::getenv("TZ");
    // A copy is needed because the pointer from getenv may become invalid once setenv changes the
    // variable.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library reread TZ, so the dates below do not depend on the zone of the machine.
    tzset();
    EXPECT_EQ(qz::numberFmt(1425686400000.0, "/"), Json("2015/03/07"));
    // The two inputs are the first and the last millisecond of the same UTC day, so the time of
    // day must not move the date.
    EXPECT_EQ(qz::numberFmt(1425772799999.0, "/"), Json("2015/03/07"));
    EXPECT_THROW(qz::numberFmt(1e300, "/"), qz::Error);
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Utils, AutoIncrementAndRandomIn) {
    auto counter = qz::auto_increment(1, 5);
    // The step is added before the value is returned, so the start value itself never comes out: 1
    // + 5 gives 6 first.
    EXPECT_EQ(counter(), 6);
    EXPECT_EQ(counter(), 11);
    EXPECT_EQ(counter(), 16);
    auto defaults = qz::auto_increment();
    EXPECT_EQ(defaults(), 2);
    auto other = qz::auto_increment(1, 5);
    EXPECT_EQ(other(), 6);  // each counter counts for itself

    for (int i = 0; i < 200; ++i) {
        // The range is half-open: -3 may come out, 7 may not.
        const double r = qz::random_in(-3, 7);
        EXPECT_GE(r, -3);
        EXPECT_LT(r, 7);
    }
}

TEST(Utils, SplitAndMap) {
    using Pieces = std::vector<std::string>;
    // Leading and inner empty pieces are kept, so positions stay meaningful: "1,,2" has three
    // pieces. Empty text gives no pieces at all, not one empty piece.
    const struct {
        const char* text;
        const char* separator;
        Pieces pieces;
    } cases[] = {
        {"1,2", ",", {"1", "2"}},
        {"1,2,", ",", {"1", "2"}},  // a final empty piece is dropped
        {"", ",", {}},
        {"1,,2", ",", {"1", "", "2"}},
        {",1", ",", {"", "1"}},
        {"a:b", ":", {"a", "b"}},
        {"a::b", "::", {"a", "b"}},
        {"a.b", ".", {"a", "b"}},  // the separator is plain text
    };
    for (const auto& c : cases) EXPECT_EQ(qz::split(c.text, c.separator), c.pieces) << c.text;

    // The element type of the result follows the mapper's return type, here int.
    EXPECT_EQ(qz::splitAndMap("1,2", ",", [](const std::string& s) { return std::stoi(s); }), (std::vector<int>{1, 2}));
    EXPECT_THROW(qz::split("a", ""), qz::Error);
}

TEST(Utils, TextFunctions) {
    // Only a final dot followed by at least one character is a suffix, and a slash or hyphen after
    // the dot rules it out. That is why "dir.v1/file", "a.p-g" and "a." stay whole, while "a.b.c"
    // loses just ".c".
    const struct {
        const char* path;
        const char* stripped;
    } paths[] = {{"ui/a.png", "ui/a"},           {"a.b.c", "a.b"},   {"a", "a"},  {"a.", "a."},
                 {"dir.v1/file", "dir.v1/file"}, {"a.p-g", "a.p-g"}, {".png", ""}};
    for (const auto& c : paths) EXPECT_EQ(qz::removesuffix(c.path), c.stripped) << c.path;

    // The pattern is a regular expression and every match is replaced.
    EXPECT_EQ(qz::replaceStr("Lv12 of 3", "\\d+", "7"), "Lv7 of 7");
    EXPECT_EQ(qz::replaceStr("a1", "\\d+", "$&$1"), "a$&$1");  // the replacement is literal
    EXPECT_THROW(qz::replaceStr("a", "(", "b"), qz::Error);
}

TEST(Utils, RecordsAndFunctions) {
    // An empty array does not count as an array; at least one element is needed.
    EXPECT_FALSE(qz::isArray(Json::array()));
    EXPECT_FALSE(qz::isArray(Json::object()));
    EXPECT_FALSE(qz::isArray(Json{{"a", 1}}));
    EXPECT_FALSE(qz::isArray(Json(3)));
    EXPECT_TRUE(qz::isArray(Json::array({1})));

    Json target = {{"a", 1}, {"b", 2}};
    // The merge happens in place and returns the target itself; existing keys such as b are
    // overwritten. A source that is not a record is ignored, but a target that is not a record is
    // an error.
    EXPECT_EQ(&qz::apply(target, Json{{"b", 3}, {"c", 4}}), &target);
    EXPECT_EQ(target, (Json{{"a", 1}, {"b", 3}, {"c", 4}}));
    qz::apply(target, Json(5));  // not a record: nothing
    EXPECT_EQ(target.size(), 3u);
    Json number = 1;
    EXPECT_THROW(qz::apply(number, Json{{"a", 1}}), qz::Error);
    qz::Module module;
    qz::apply(module, Json{{"x", 1}});
    EXPECT_EQ(module.field("x"), 1);

    std::vector<std::string> calls;
    // The second function runs only if the first returns true for the same argument, so 0 leaves a
    // check0 entry and no act0.
    auto guarded = qz::wrap(
        [&](int v) {
            calls.push_back("check" + std::to_string(v));
            return v > 0;
        },
        [&](int v) { calls.push_back("act" + std::to_string(v)); });
    guarded(1);
    guarded(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"check1", "act1", "check0"}));
}

struct UtilsLog : testsupport::ClientTest {};

TEST_F(UtilsLog, LogDirAndEmptyFn) {
    struct Thing : qz::BaseClass {};
    Thing thing;
    const Thing* none = nullptr;
    const char* noText = nullptr;
    // Arguments are joined by tabs, and null pointers and null Json all print as nil. The null
    // values sit in typed variables so that the pointer cases for objects and text are both
    // reached.
    qz::log("a", 1, 2.5, true, Json(), none, Json{{"k", 1}}, noText);
    EXPECT_EQ(console.text(), "a\t1\t2.5\ttrue\tnil\tnil\t{\"k\":1}\tnil\n");
    console.clear();
    qz::log(thing);
    EXPECT_EQ(console.text(), thing.toString() + "\n");
    console.clear();

    // Each nesting level adds one bar to the indent, array indices start at 0, strings are quoted
    // and an empty record stays on one line. Without a second argument the label is Value.
    qz::dir(Json{{"list", {1, "two"}}, {"name", "x"}, {"none", Json::object()}, {"on", true}});
    EXPECT_EQ(console.text(),
              "Value = {\n"
              "|  list = {\n"
              "|  |  [0] = 1\n"
              "|  |  [1] = \"two\"\n"
              "|  }\n"
              "|  name = \"x\"\n"
              "|  none = {}\n"
              "|  on = true\n"
              "}\n");
    console.clear();
    qz::dir(Json(3), "n");
    EXPECT_EQ(console.text(), "n = 3\n");
    console.clear();

    // emptyfn fits a callback signature with parameters and ignores what it is given.
    std::function<void(int, const std::string&)> callback = qz::emptyfn;
    callback(1, "x");
    EXPECT_EQ(console.text(), "It's empty function.\n");
    console.clear();

    qz::logDebuggingIf(false, "quiet");
    EXPECT_EQ(console.text(), "");
    qz::logDebuggingIf(true, "loud", 5);
    // The traceback varies with the build, so only its header and the position of the remaining
    // arguments are checked.
    EXPECT_TRUE(console.contains("loud\nstack traceback:"));
    EXPECT_TRUE(console.contains("\t5\n"));
}

// A search path in a fresh temporary folder.
struct FileUtilsTest : ::testing::Test {
    FileUtilsTest() {
        // Its own folder, even when tests run side by side in several processes.
        std::string pattern = (std::filesystem::temp_directory_path() / "qz_files_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer;
        // afterwards pattern holds the real folder name.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        std::filesystem::create_directories(root / "a" / "ui");
        std::filesystem::create_directories(root / "b" / "ui");
        // Read before the paths are replaced, since the destructor restores this list into an
        // object shared by the whole process.
        saved = files.getSearchPaths();
        files.setSearchPaths({(root / "a").string(), (root / "b").string()});
    }
    ~FileUtilsTest() override {
        files.setSearchPaths(saved);
        files.setWritablePath("");
        std::filesystem::remove_all(root);
    }
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the next lookup. The parent folder must already exist.
    void write(const std::filesystem::path& path, const std::string& content) { std::ofstream(root / path) << content; }

    platform::FileUtils& files = platform::FileUtils::shared();
    std::filesystem::path root;
    std::vector<std::string> saved;
};

TEST_F(FileUtilsTest, SearchPathsInOrder) {
    write("b/ui/x.png", "b");
    EXPECT_EQ(files.fullPathForFilename("ui/x.png"), (root / "b/ui/x.png").string());
    // The same name was just found in b; once a has it too, the earlier search path wins, so the
    // previous answer must not be reused.
    write("a/ui/x.png", "a");
    EXPECT_EQ(files.fullPathForFilename("ui/x.png"), (root / "a/ui/x.png").string());
    EXPECT_EQ(files.getStringFromFile("ui/x.png"), "a");

    // With true the path goes to the front, even though b is already in the list behind a.
    files.addSearchPath((root / "b").string(), true);
    EXPECT_EQ(files.getStringFromFile("ui/x.png"), "b");

    // A failed lookup returns an empty string, whereas reading a missing file throws.
    EXPECT_EQ(files.fullPathForFilename("ui/none.png"), "");
    EXPECT_FALSE(files.isFileExist("ui/none.png"));
    EXPECT_FALSE(files.isFileExist("ui"));  // a folder is not a file
    const std::string absolute = (root / "a/ui/x.png").string();
    EXPECT_EQ(files.fullPathForFilename(absolute), absolute);
    EXPECT_TRUE(files.isFileExist(absolute));
    EXPECT_FALSE(files.isFileExist(absolute + ".gone"));
    EXPECT_THROW(files.getStringFromFile("ui/none.png"), platform::FileError);

    // A found path reads back whatever the search paths became.
    const std::string found = files.fullPathForFilename("ui/x.png");
    files.setSearchPaths({});
    EXPECT_EQ(files.getStringFromFile(found), "b");
    EXPECT_FALSE(files.isFileExist("ui/x.png"));
}

TEST_F(FileUtilsTest, WritablePath) {
    files.setWritablePath((root / "w").string());
    EXPECT_EQ(files.getWritablePath(), (root / "w").string() + "/");
    files.setWritablePath("");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Hides the fixture's member of the same name, which still holds the search paths for the
    // destructor.
    const std::string saved = xdg ? xdg : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    // XDG_DATA_HOME takes precedence; once it is unset, the folder is built from HOME.
    EXPECT_EQ(files.getWritablePath(), "/data/home/qz_client/");
    unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(files.getWritablePath(), std::string(home) + "/.local/share/qz_client/");
    }
    if (xdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST_F(FileUtilsTest, ImgFullpath) {
    write("b/ui/icon.png", "");
    // The result is the name with .png added, not the path on disk, although the file must exist
    // in one of the search paths.
    EXPECT_EQ(qz::imgFullpath("ui/icon"), "ui/icon.png");
    try {
        qz::imgFullpath("ui/gone");
        // Without this line the test would pass if nothing were thrown.
        FAIL() << "no error";
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(), "image not exist:ui/gone.png");
    }
}

}  // namespace
