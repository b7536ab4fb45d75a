/*
 * Runs the client's start-up on the desktop against throwaway folders: it checks the order of the
 * file search path, the chain of stages, and the build settings. Except for the path table and the
 * settings test, a test lays out a package folder and a writable folder, builds an Entry on the
 * package folder and then looks at what reached the process-wide objects such as FileUtils,
 * UserDefault, ClientInfo and Director. Because those objects outlive a test, the fixture puts
 * them back in its destructor. Input files and stages have to be in place before the step that
 * reads them.
 */
#include "lib/Entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/Config.h"
#include "lib/Display.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"
#include "platform/RecordingNativeBridge.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "sdk/ChannelSetup.h"
#include "sdk/ClientInfo.h"
#include "sdk/Utils.h"
#include "support/ClientTest.h"
#include "support/FramePump.h"
#include "support/LoopbackHttpServer.h"

namespace {

namespace fs = std::filesystem;
using platform::PlatformKind;
using qz::Json;
using Paths = std::vector<std::string>;

TEST(EntrySearchPath, OrderFromTheStoredVersions) {
    struct Case {
        const char* name;
        std::string versions;
        PlatformKind kind;
        Paths expected;
    };
    // The package folder is passed as "/b//" below, so these values also prove that doubled
    // trailing slashes shrink to one, while "/w" without a slash gains one.
    const Paths package = {"/b/", "/b/src/", "/b/res/", "/b/res/ccb/"};
    // Takes the front list by value, so the shared lists v11, v12 and package stay unchanged and
    // can be used again in the next case.
    auto plus = [](Paths front, const Paths& back) {
        front.insert(front.end(), back.begin(), back.end());
        return front;
    };
    const Paths v11 = {"/w/0.1.11/", "/w/0.1.11/src/", "/w/0.1.11/res/", "/w/0.1.11/res/ccb/"};
    const Paths v12 = {"/w/0.1.12/", "/w/0.1.12/src/", "/w/0.1.12/res/", "/w/0.1.12/res/ccb/"};
    // On Windows "Resource/" comes before even the patches. In the last case five pieces are
    // dropped: the empty one before the first comma, "../../etc", "..", "a/b" and " 0.1.9", whose
    // leading space makes it unusable. A dropped piece does not end the list, so 0.1.12 after them
    // still counts.
    const std::vector<Case> cases = {
        {"empty", "", PlatformKind::Linux, package},
        {"empty on Windows", "", PlatformKind::Windows, plus({"Resource/"}, package)},
        {"one", "0.1.11", PlatformKind::Linux, plus(v11, package)},
        {"two, the later first", "0.1.11,0.1.12", PlatformKind::Mac, plus(plus(v12, v11), package)},
        {"trailing comma", "0.1.11,0.1.12,", PlatformKind::Linux, plus(plus(v12, v11), package)},
        {"two on Windows", "0.1.11,0.1.12", PlatformKind::Windows, plus({"Resource/"}, plus(plus(v12, v11), package))},
        {"unusable pieces left out", ",0.1.11,../../etc,..,a/b, 0.1.9,0.1.12", PlatformKind::Linux,
         plus(plus(v12, v11), package)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qz::makeSearchPaths("/b//", "/w", c.versions, c.kind), c.expected) << c.name;
    }
}

// A package folder B and a writable folder W of the test's own, the search path and the key-value
// store restored afterwards.
struct EntryTest : testsupport::ClientTest {
    EntryTest() {
        // The process id keeps test processes that run side by side apart, and the test name does
        // the same for tests within one process.
        root = fs::temp_directory_path() / ("qz_entry_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        base = root / "pkg";
        writable = root / "data";
        fs::create_directories(base / "res/config");
        fs::create_directories(writable);
        auto& files = platform::FileUtils::shared();
        // Saved before a test can rebuild the search path, since the destructor has to put back
        // exactly this list.
        previousPaths = files.getSearchPaths();
        files.setWritablePath(writable.string());
        platform::NativeBridge::setShared(&bridge);
    }
    // The body runs before the members are destroyed, so the shared bridge pointer is taken back
    // while the bridge it points to still exists.
    ~EntryTest() override {
        platform::HttpClient::shared().reset();
        // The stages set by the tests capture local counters by reference. Left registered, they
        // would be called by a later test after those counters are gone.
        qz::Entry::clearStages();
        qz::ChannelSetup::reset();
        qz::ClientInfo::shared().reset();
        qz::Utils::reset();
        qz::Config::current() = qz::Config{};
        qz::G_serverInfo() = nullptr;
        platform::UserDefault::setShared(nullptr);
        platform::NativeBridge::setShared(nullptr);
        platform::resetPlatformKind();
        platform::Director::shared().reset();
        qz::display::load();
        auto& files = platform::FileUtils::shared();
        files.setSearchPaths(previousPaths);
        files.setWritablePath("");
        // With an error code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // An existing file is replaced, which lets a test call package() first and then spoil one of
    // its files. The temporary stream closes at the end of the statement, so the content is on
    // disk when the function returns.
    static void write(const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << content;
    }
    // The shipped channel records, a made-up key for the desktop entry and the build settings.
    void package(const std::string& reportServer) {
        // The source path is relative, so the tests must run in the folder that holds res.
        // copy_file throws when the target exists, so a test can call package() only once.
        fs::copy_file("res/config/channels.json", base / "res/config/channels.json");
        write(base / "res/config/channel_keys.json", R"({"com.drolm.player.test":"00000000000000abc"})");
        write(base / "res/config/build.json",
              Json{{"G_UPDATESERVER", "http://127.0.0.1:1/backstage/"}, {"G_REPORTSERVER", reportServer}}.dump());
    }

    // Both folders lie under root, so removing root clears everything a test wrote.
    fs::path root, base, writable;
    Paths previousPaths;
    // Stands in for the native side: it gives the answers a test prepares, such as the ClientInfo
    // data of the iPad test.
    platform::RecordingNativeBridge bridge;
};

TEST_F(EntryTest, FileInBothPatchesAndThePackageIsReadFromTheLatest) {
    write(base / "res/a.txt", "package");
    write(writable / "0.1.11/res/a.txt", "0.1.11");
    write(writable / "0.1.12/res/a.txt", "0.1.12");
    write(writable / "0.1.11/res/only11.txt", "from 0.1.11");
    platform::UserDefault store(writable);
    platform::UserDefault::setShared(&store);
    // This entry is never run. It is here because g_make_search_paths takes no arguments and the
    // package folder is passed in nowhere else. Declared after the store, it is destroyed before
    // it.
    qz::Entry entry(base.string());

    auto& files = platform::FileUtils::shared();
    qz::g_make_search_paths();
    EXPECT_EQ(files.getStringFromFile("a.txt"), "package");  // nothing stored: the package only

    store.setStringForKey("version_paths", "0.1.11,0.1.12");
    qz::g_make_search_paths();
    EXPECT_EQ(files.getStringFromFile("a.txt"), "0.1.12");
    // The 0.1.12 folder has no such file, so the lookup falls through to the next patch. A patch
    // therefore needs to hold only the files it changes.
    EXPECT_EQ(files.getStringFromFile("only11.txt"), "from 0.1.11");
    EXPECT_EQ(files.getSearchPaths().front(), writable.string() + "/0.1.12/");
    EXPECT_TRUE(console.contains("load version_paths\t0.1.11,0.1.12"));

    // A damaged value is logged, the usable versions stay, and the stored text is not touched.
    store.setStringForKey("version_paths", "0.1.11,../..,0.1.12");
    qz::g_make_search_paths();
    EXPECT_EQ(files.getStringFromFile("a.txt"), "0.1.12");
    EXPECT_TRUE(console.contains("\"../..\" is not a patch version"));
    EXPECT_EQ(store.getStringForKey("version_paths"), "0.1.11,../..,0.1.12");
}

// A missing stage is a normal end of the chain, not an error: run() still returns true and the log
// names the stage at which it stopped.
TEST_F(EntryTest, DesktopChainRunsToTheFirstMissingStage) {
    package("");
    // Filled beforehand so that the null check after the block proves the value was cleared and
    // had not simply never been set.
    qz::G_serverInfo() = Json{{"servers", Json::array()}};
    {
        // The block ends the entry's life before the checks below: the shared store goes with it,
        // while the search path, ClientInfo and the window size stay.
        qz::Entry entry(base.string());
        EXPECT_TRUE(entry.run());
        // The entry made the key-value store in the writable folder.
        ASSERT_TRUE(platform::UserDefault::hasShared());
        EXPECT_EQ(platform::UserDefault::shared().path().parent_path(), writable);
    }
    EXPECT_FALSE(platform::UserDefault::hasShared());
    EXPECT_TRUE(qz::G_serverInfo().is_null());
    EXPECT_EQ(platform::FileUtils::shared().getSearchPaths().front(), base.string() + "/");
    EXPECT_EQ(qz::ClientInfo::shared().packageName(), "com.drolm.player.test");
    EXPECT_EQ(qz::ClientInfo::shared().updateServer(), "http://127.0.0.1:1/backstage/");
    EXPECT_EQ(platform::Director::shared().getWinSize().height, 640);
    EXPECT_FALSE(platform::Director::shared().isTablet());
    EXPECT_TRUE(console.contains("[START] start-up stops before update.main")) << console.text();

    // With the hot update in place the chain goes on to it.
    int ran = 0;
    // Stages are registered on the class, not on an object, so this one is set before the new
    // entry is made and applies to it.
    qz::Entry::setStage(qz::Entry::kHotUpdate, [&] { ++ran; });
    qz::Entry entry(base.string());
    EXPECT_TRUE(entry.run());
    EXPECT_EQ(ran, 1);
}

TEST_F(EntryTest, IpadGetsTheTabletDesignSize) {
    package("");
    platform::setPlatformKind(PlatformKind::IPad);
    // On this platform the package name comes from the native side, so the answer must be ready
    // before run(). It names the same package as the key file, otherwise no private key would be
    // found.
    bridge.answer("ClientInfo", "data",
                  platform::NativeResult{true, R"({"clientVersion":"0.1.10","packageName":"com.drolm.player.test"})"});
    int ran = 0;
    qz::Entry::setStage(qz::Entry::kHotUpdate, [&] { ++ran; });
    qz::Entry entry(base.string());
    EXPECT_TRUE(entry.run());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(platform::Director::shared().isTablet());
    EXPECT_EQ(qz::display::width(), 1024);
    // The desktop run ends with a height of 640 too, so it is the tablet flag and the width that
    // tell the two layouts apart.
    EXPECT_EQ(qz::display::height(), 640);
}

TEST_F(EntryTest, AnErrorInTheChainIsLoggedReportedAndStopsIt) {
    testsupport::LoopbackHttpServer server;
    server.reply("/reportError.php", 200, "ok", "text/plain");
    package(server.url(""));
    // Replaces the key file written by package(), so the channel step fails before the hot update
    // is reached and the counter stays at 0.
    write(base / "res/config/channel_keys.json", "{}");  // the build forgot its key
    int ran = 0;
    qz::Entry::setStage(qz::Entry::kHotUpdate, [&] { ++ran; });
    qz::Entry entry(base.string());
    EXPECT_FALSE(entry.run());
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(console.contains(std::string(40, '-') + "\nC++ ERROR: config/channels.json: no private_key"));
    // The report travels over HTTP and has not arrived when run() returns, so frames are pumped
    // until the server has seen it.
    ASSERT_TRUE(testsupport::pumpUntil(clock, [&] { return !server.requests().empty(); }));
    // The body is still percent-encoded here: "/" is %2F, ":" is %3A and a space is %20.
    EXPECT_NE(server.requests()[0].body.find("title=config%2Fchannels.json%3A%20no%20private_key"), std::string::npos)
        << server.requests()[0].body;

    // A stage that throws stops the chain in the same way.
    server.reply("/reportError.php", 200, "ok", "text/plain");
    // With the key back, the chain gets past the channel step and reaches the stage that throws.
    write(base / "res/config/channel_keys.json", R"({"com.drolm.player.test":"00000000000000abc"})");
    qz::Entry::setStage(qz::Entry::kHotUpdate, [] { throw qz::Error("update failed"); });
    qz::Entry again(base.string());
    EXPECT_FALSE(again.run());
    EXPECT_TRUE(console.contains("C++ ERROR: update failed"));
}

TEST_F(EntryTest, DamagedStoreOrSettingsNeverCrashTheStart) {
    package("");
    // The text breaks off inside the list, so no version can be read from it. It is written before
    // the entry exists, because the entry opens its store in this folder.
    write(writable / platform::UserDefault::kFileName, "{\"version_paths\": [1,");
    write(base / "res/config/build.json", "[not settings");
    int ran = 0;
    qz::Entry::setStage(qz::Entry::kHotUpdate, [&] { ++ran; });
    qz::Entry entry(base.string());
    EXPECT_TRUE(entry.run());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(console.contains("config/build.json cannot be read") ||
                console.contains("config/build.json is not a JSON object"))
        << console.text();
    EXPECT_EQ(qz::config().G_VERSION, "0.1.10");
    // The four are the package folder and its src, res and res/ccb: no patch folder came out of
    // the damaged store.
    EXPECT_EQ(platform::FileUtils::shared().getSearchPaths().size(), 4u);
}

TEST_F(EntryTest, BuildSettingsFileOverridesWhatItCan) {
    write(base / "res/config/build.json",
          R"({"DEBUG_NET": true, "DEBUG": "yes", "G_VERSION": "0.2.0", "NOPE": 1, "DEV_GOLD_COMMAND": "g:%b"})");
    // No entry runs in this test, so the search path is set by hand; "config/build.json" is then
    // found below res.
    platform::FileUtils::shared().setSearchPaths({(base / "res").string()});
    qz::Config::load();
    EXPECT_TRUE(qz::config().DEBUG_NET);
    // The text "yes" is refused rather than converted, and the built-in false stays. One bad
    // setting does not stop the others in the file from being applied.
    EXPECT_FALSE(qz::config().DEBUG);
    EXPECT_EQ(qz::config().G_VERSION, "0.2.0");
    EXPECT_EQ(qz::config().DEV_GOLD_COMMAND, "g:%b");
    EXPECT_TRUE(console.contains("DEBUG must be true or false"));
    EXPECT_TRUE(console.contains("unknown setting NOPE ignored"));

    // A phone never has the gold grant; without the file the built-in values come back.
    platform::setPlatformKind(PlatformKind::Android);
    // The file is unchanged and still read, as DEBUG_NET shows; only the gold command is emptied
    // for the phone.
    qz::Config::load();
    EXPECT_TRUE(qz::config().DEBUG_NET);
    EXPECT_EQ(qz::config().DEV_GOLD_COMMAND, "");
    fs::remove(base / "res/config/build.json");
    // A load starts from the built-in values and not from the result of the one before, otherwise
    // DEBUG_NET would stay true and the version 0.2.0.
    qz::Config::load();
    EXPECT_FALSE(qz::config().DEBUG_NET);
    EXPECT_EQ(qz::config().G_VERSION, "0.1.10");
}

}  // namespace
