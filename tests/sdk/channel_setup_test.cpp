/*
 * Runs the start-up's channel choice against the shipped settings in res/, with keys, native
 * reports and the hot-update stage supplied by the test. The fixture puts a folder of its own
 * ahead of res/, installs a recording bridge and counts hot updates. The set-up tests call
 * ChannelSetup::run() and then look at what ClientInfo holds, whether the counter moved and what
 * crossed the bridge. Configuration, client info, stages and platform kind are shared by the whole
 * process, so the fixture puts them back in its destructor, and loops reset ClientInfo before
 * running again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/Config.h"
#include "lib/Entry.h"
#include "platform/FileUtils.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"
#include "platform/RecordingNativeBridge.h"
#include "sdk/ChannelSettings.h"
#include "sdk/ChannelSetup.h"
#include "sdk/ClientInfo.h"
#include "sdk/Utils.h"
#include "support/ClientTest.h"

namespace {

namespace fs = std::filesystem;
using platform::PlatformKind;
using qz::ChannelSettings;
using qz::ChannelSetup;
using qz::ClientInfo;
using qz::Json;

// A package's position here becomes the last character of its key in madeUpKeys(). An id left out
// would have no key in the test's folder, and record() throws for such an id.
const std::vector<std::string> kPackages = {
    "com.drolm.player.test",         "com.quorvel.tovask.android",       "com.quorvel.tovask.ios",
    "com.quorvel.tovask.android.uc", "com.quorvel.tovask.android.qihoo", "com.quorvel.tovask.android.baidu",
    "com.quorvel.tovask.ios.pp",
};

// Made-up keys, one per shipped channel.
Json madeUpKeys() {
    Json keys = Json::object();
    // The index makes each key different: position 1 gives "0123456789abcdef1". A key taken from
    // the wrong channel therefore fails the private_key comparison in the desktop test.
    for (std::size_t i = 0; i < kPackages.size(); ++i) keys[kPackages[i]] = "0123456789abcdef" + std::to_string(i);
    return keys;
}

// The shipped channel settings (res/) with the build's keys from a folder of the test's own.
struct ChannelTest : testsupport::ClientTest {
    ChannelTest() {
        // Process id plus test name keeps the folders apart when several test processes run at the
        // same time.
        folder = fs::temp_directory_path() / ("qz_channel_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // This must come before writeKeys(): an ofstream creates files but no directories.
        fs::create_directories(folder / "config");
        previousPaths = platform::FileUtils::shared().getSearchPaths();
        // The test's folder supplies config/channel_keys.json, while config/channels.json is found
        // in res/ because the folder has none.
        platform::FileUtils::shared().setSearchPaths({folder.string(), "res/"});
        writeKeys(madeUpKeys());
        platform::NativeBridge::setShared(&bridge);
        qz::config().G_UPDATESERVER = "http://127.0.0.1:9/backstage/";
        // The stage captures this fixture, so the destructor has to clear the stages before the
        // counter goes away.
        qz::Entry::setStage(qz::Entry::kHotUpdate, [this] { ++hotUpdates; });
    }
    // The body runs while the members still exist, so the stage and the shared bridge pointer are
    // detached before the counter and the bridge they refer to are destroyed.
    ~ChannelTest() override {
        qz::Entry::clearStages();
        ChannelSetup::reset();
        ClientInfo::shared().reset();
        qz::Utils::reset();
        qz::Config::current() = qz::Config{};
        platform::NativeBridge::setShared(nullptr);
        platform::resetPlatformKind();
        platform::FileUtils::shared().setSearchPaths(previousPaths);
        // With an error code, a failed removal does not throw. An exception leaving a destructor
        // would end the whole test process.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    void writeKeys(const Json& keys) { write("config/channel_keys.json", keys.dump()); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // next load() sees the full content. Writing the same name again replaces the old file.
    void write(const std::string& name, const std::string& content) { std::ofstream(folder / name) << content; }

    // A phone whose native shell reports this package id.
    void phone(PlatformKind kind, const std::string& packageName) {
        platform::setPlatformKind(kind);
        // The report travels as JSON text inside the native result, so the receiving side has to
        // parse it; a later test feeds it broken text.
        const platform::NativeResult report{true,
                                            Json{{"clientVersion", "2.0.1"}, {"packageName", packageName}}.dump()};
        // The answer is registered under both the Android and the iOS class and method names, so
        // one helper serves either kind. The Android name is built from the configuration as it is
        // at this moment.
        bridge.answer(qz::config().ANDROID_PACKAGE + "/ClientInfo", "getData", report);
        bridge.answer("ClientInfo", "data", report);
    }

    fs::path folder;
    std::vector<std::string> previousPaths;
    platform::RecordingNativeBridge bridge;
    int hotUpdates = 0;
};

TEST_F(ChannelTest, ChannelSettingsShippedRecords) {
    const ChannelSettings settings = ChannelSettings::load();
    // The count makes a newly shipped channel fail here until it gets a row below.
    EXPECT_EQ(settings.packageIds().size(), 7u);
    struct Row {
        std::string id, channelId, channelName, displayName;
        bool test;
        std::string loginServlet, payServlet;
    };
    const std::vector<Row> rows = {
        {"com.drolm.player.test", "40", "test", "开发时的测试配置", true, "", ""},
        {"com.quorvel.tovask.android", "40", "test", "内部测试", true, "", ""},
        {"com.quorvel.tovask.ios", "40", "test", "内部测试", true, "", ""},
        {"com.quorvel.tovask.android.uc", "50", "JY", "UC平台", false, "ucLoginServlet", "ucPayServlet"},
        {"com.quorvel.tovask.android.qihoo", "51", "Qihoo", "360平台", false, "qihooLoginServlet", "qihooPayServlet"},
        {"com.quorvel.tovask.android.baidu", "52", "BD", "百度平台", false, "bdLoginServlet", "bdPayServlet"},
        {"com.quorvel.tovask.ios.pp", "53", "PP", "pp", false, "ppLoginServlet", "ppPayServlet"},
    };
    // For a text with no slash, rfind gives npos and adding 1 wraps to 0, so the whole text comes
    // back. That is how the empty addresses of the test entries compare equal to "".
    const auto lastElement = [](const std::string& url) { return url.substr(url.rfind('/') + 1); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const Json& r = settings.record(row.id);
        EXPECT_EQ(r["channelId"], row.channelId);
        EXPECT_EQ(r["channelName"], row.channelName);
        EXPECT_EQ(r["displayName"], row.displayName);
        EXPECT_EQ(r["packageName"], row.id);
        EXPECT_EQ(r["customParams"], "");
        EXPECT_EQ(r.value("runintest", false), row.test);
        // In the shipped records the two flags are opposites: a test entry needs no SDK login, a
        // real channel does. A flag absent from the record reads as false.
        EXPECT_EQ(r.value("needSdkLogin", false), !row.test);
        EXPECT_EQ(lastElement(r["loginVerifyUrl"]), row.loginServlet);
        EXPECT_EQ(lastElement(r["payNotifyUrl"]), row.payServlet);
        // Only the path's end is fixed here, so a channel may move to another host without
        // breaking the test.
        EXPECT_TRUE(r["updateServer"].get<std::string>().ends_with("/backstage/"));
    }
    // The repository carries no key.
    std::ofstream(folder / "config/channel_keys.json") << "{}";
    // Loading succeeds without keys; the error comes when a record is asked for. One missing key
    // therefore does not stop the other channels.
    const ChannelSettings keyless = ChannelSettings::load();
    for (const auto& id : kPackages) {
        try {
            keyless.record(id);
            ADD_FAILURE() << id << " has a key in the repository";
        } catch (const qz::Error& e) {
            EXPECT_NE(std::string(e.what()).find("config/channel_keys.json"), std::string::npos) << e.what();
        }
    }
}

TEST_F(ChannelTest, ChannelSettingsRejectBadDocumentsNamingTheFile) {
    // The record leaves out needSdkLogin and is accepted below with an empty key document, so
    // neither the flag nor the key is required at this stage.
    const Json good = {{"a.b",
                        {{"channelId", "1"},
                         {"channelName", "t"},
                         {"customParams", ""},
                         {"displayName", "d"},
                         {"loginVerifyUrl", ""},
                         {"packageName", "a.b"},
                         {"payNotifyUrl", ""},
                         {"runintest", true},
                         {"updateServer", "http://h/backstage/"}}}};
    EXPECT_NO_THROW(ChannelSettings::fromDocuments(good, Json::object()));
    struct Case {
        const char* name;
        Json records, keys;
        std::string expected;
    };
    // Changes one field in a copy of the good document, so a case can fail for that field alone. A
    // null value stands for a missing text.
    auto with = [&](const char* field, Json value) {
        Json r = good;
        r["a.b"][field] = std::move(value);
        return r;
    };
    const std::vector<Case> cases = {
        {"not a record", Json::array(), Json::object(), "config/channels.json: must be a record"},
        {"record not a record", {{"a.b", 3}}, Json::object(), "record a.b is not a record"},
        {"text missing", with("channelName", nullptr), Json::object(), "channelName must be a text"},
        {"flag of wrong type", with("needSdkLogin", "yes"), Json::object(), "needSdkLogin must be true or false"},
        {"package id differs", with("packageName", "x.y"), Json::object(), "packageName differs"},
        {"keys not a record", good, Json::array(), "config/channel_keys.json: must be a record"},
        {"key not a text", good, {{"a.b", 17}}, "config/channel_keys.json: the key of a.b must be a text"},
    };
    for (const Case& c : cases) {
        try {
            ChannelSettings::fromDocuments(c.records, c.keys);
            ADD_FAILURE() << c.name;
        } catch (const qz::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // Files that cannot be used at all.
    write("config/channel_keys.json", "{not json");
    // The inner catch checks the message and throws again, because EXPECT_THROW has to see the
    // exception itself to check its type.
    EXPECT_THROW(
        {
            try {
                ChannelSettings::load();
            } catch (const qz::Error& e) {
                EXPECT_NE(std::string(e.what()).find("config/channel_keys.json is not JSON"), std::string::npos);
                throw;
            }
        },
        qz::Error);
    // Without res/ there is no channels file, yet the broken key file is still in the folder.
    // Getting the message about channels.json shows that this file is dealt with first.
    platform::FileUtils::shared().setSearchPaths({folder.string()});
    try {
        ChannelSettings::load();
        ADD_FAILURE() << "no channels file";
    } catch (const qz::Error& e) {
        EXPECT_NE(std::string(e.what()).find("config/channels.json: cannot be read"), std::string::npos);
    }
}

// No phone is set up, so the package id is the desktop one and the version comes from G_VERSION.
// The update server is the one the fixture configured, and the bridge is not asked at all.
TEST_F(ChannelTest, ChannelSetupDesktopTakesTheTestEntryAndTheBuildsUpdateServer) {
    qz::config().G_VERSION = "0.1.10";
    ChannelSetup::run();
    const ClientInfo& info = ClientInfo::shared();
    EXPECT_EQ(info.packageName(), "com.drolm.player.test");
    EXPECT_EQ(info.clientVersion(), "0.1.10");
    EXPECT_EQ(info.channelId(), "40");
    EXPECT_EQ(info.channelName(), "test");
    EXPECT_EQ(info.displayName(), "开发时的测试配置");
    EXPECT_TRUE(info.runintest());
    EXPECT_FALSE(info.needSdkLogin());
    EXPECT_EQ(info.private_key(), madeUpKeys()["com.drolm.player.test"]);
    EXPECT_EQ(info.updateServer(), "http://127.0.0.1:9/backstage/");
    EXPECT_EQ(hotUpdates, 1);
    EXPECT_FALSE(ChannelSetup::isSDKInitCallBackDefined());
    EXPECT_TRUE(bridge.calls().empty());
}

TEST_F(ChannelTest, ChannelSetupTestBuildOnAPhoneGoesOnAtOnce) {
    // Both rounds share one fixture, so the counter and ClientInfo are put back first; otherwise
    // the second round could read the first one's values.
    for (const auto& [kind, id] : {std::pair{PlatformKind::Android, "com.quorvel.tovask.android"},
                                   std::pair{PlatformKind::IPhone, "com.quorvel.tovask.ios"}}) {
        SCOPED_TRACE(id);
        hotUpdates = 0;
        ClientInfo::shared().reset();
        phone(kind, id);
        ChannelSetup::run();
        EXPECT_EQ(hotUpdates, 1);
        EXPECT_FALSE(ChannelSetup::isSDKInitCallBackDefined());
        EXPECT_EQ(ClientInfo::shared().clientVersion(), "2.0.1");
        EXPECT_EQ(ClientInfo::shared().packageName(), id);
        // On a phone the address comes from the channel's record, not from G_UPDATESERVER as on
        // the desktop.
        EXPECT_EQ(ClientInfo::shared().updateServer(), "http://update-test.quorvel.invalid:8080/backstage/");
        // Never defined for a test build: a call from the shell changes nothing.
        ChannelSetup::onSDKInitCallBack();
        EXPECT_EQ(hotUpdates, 1);
        EXPECT_TRUE(console.contains("onSDKInitCallBack is not defined"));
    }
    // The getData calls are the Android ones, since iOS is asked through "data". The signature
    // means no arguments and a String result.
    EXPECT_EQ(bridge.callsOf("getData").at(0).signature, "()Ljava/lang/String;");
    EXPECT_EQ(bridge.callsOf("getData").at(0).className, "org/qz/client/ClientInfo");
}

TEST_F(ChannelTest, ChannelSetupChannelBuildWaitsForTheSdk) {
    for (const auto& [kind, id, channel] : {std::tuple{PlatformKind::Android, "com.quorvel.tovask.android.uc", "JY"},
                                            std::tuple{PlatformKind::IPad, "com.quorvel.tovask.ios.pp", "PP"}}) {
        SCOPED_TRACE(id);
        hotUpdates = 0;
        // Drops the callback defined in the previous round, so the check after run() proves that
        // this round defined it.
        ChannelSetup::reset();
        ClientInfo::shared().reset();
        phone(kind, id);
        ChannelSetup::run();
        // run() has returned with the client info filled in, but the hot update is held back until
        // the shell calls onSDKInitCallBack().
        EXPECT_EQ(hotUpdates, 0);
        EXPECT_TRUE(ChannelSetup::isSDKInitCallBackDefined());
        EXPECT_EQ(ClientInfo::shared().channelName(), channel);
        EXPECT_TRUE(ClientInfo::shared().needSdkLogin());
        EXPECT_NE(ClientInfo::shared().loginVerifyUrl(), "");
        ChannelSetup::onSDKInitCallBack();
        EXPECT_EQ(hotUpdates, 1);
    }
    // The shell's call runs the rest of the start-up under the error handler.
    qz::Entry::setStage(qz::Entry::kHotUpdate, [] { throw qz::Error("update broke"); });
    ChannelSetup::onSDKInitCallBack();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "update broke");
}

TEST_F(ChannelTest, ChannelSetupStopsOnUnknownPackageOrMissingReport) {
    phone(PlatformKind::Android, "com.quorvel.tovask.android.nowhere");
    try {
        ChannelSetup::run();
        ADD_FAILURE() << "an unknown package id went through";
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(),
                     "config/channels.json: no channel settings for the package id "
                     "\"com.quorvel.tovask.android.nowhere\"");
    }
    EXPECT_EQ(hotUpdates, 0);
    EXPECT_FALSE(ChannelSetup::isSDKInitCallBackDefined());

    // No report at all, or one that is not JSON.
    for (const platform::NativeResult& report :
         {platform::NativeResult{}, platform::NativeResult{true, "{broken"}, platform::NativeResult{true, 12}}) {
        ClientInfo::shared().reset();
        // Replaces the answer that phone() registered for the same class and method; the platform
        // kind is still Android.
        bridge.answer("org/qz/client/ClientInfo", "getData", report);
        EXPECT_THROW(ChannelSetup::run(), qz::Error);
    }
    EXPECT_TRUE(console.contains("ClientInfo: the native report is not a JSON object"));
    EXPECT_EQ(hotUpdates, 0);

    // The build's own channel without its key.
    ClientInfo::shared().reset();
    // Back on the desktop, the package id is the first one in kPackages, while the key file now
    // holds a key for another channel only.
    platform::resetPlatformKind();
    writeKeys({{"com.quorvel.tovask.ios.pp", "feedfacefeedface1"}});
    try {
        ChannelSetup::run();
        ADD_FAILURE() << "no key went through";
    } catch (const qz::Error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("no private_key for \"com.drolm.player.test\""), std::string::npos) << what;
        EXPECT_NE(what.find("config/channel_keys.json"), std::string::npos) << what;
        // The error names the package and the file but must not quote a key that the file does
        // hold.
        EXPECT_EQ(what.find("feedface"), std::string::npos);
    }
    EXPECT_EQ(hotUpdates, 0);
}

}  // namespace
