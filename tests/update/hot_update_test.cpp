/*
 * Drives the hot update stage from the server list through dialogs, downloads, signature check and
 * unpacking to the application stage, against a loopback server. The fixture points process-wide
 * objects (files, key-value store, client info, director, stages, exit and browser hooks) at
 * things one test owns, and resets them afterwards. A test sets the server's replies, runs the
 * stage and then pumps frames, because the update moves on only while frames run. Results are read
 * from the disk, the stored version_paths, the request log and the console.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/Config.h"
#include "lib/Entry.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/PlatformKind.h"
#include "platform/ProcessExit.h"
#include "platform/SystemBrowser.h"
#include "platform/UserDefault.h"
#include "platform/ZipArchive.h"
#include "platform/scene/Director.h"
#include "platform/scene/TextureCache.h"
#include "platform/touch/TouchInjector.h"
#include "sdk/ClientInfo.h"
#include "support/ClientTest.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawHttpPeer.h"
#include "update/HotUpdate.h"
#include "update/PatchFixtures.h"
#include "update/UpdateDialog.h"
#include "update/UpdateScene.h"

namespace {

namespace fs = std::filesystem;
using platform::PlatformKind;
using qz::HotUpdate;
using qz::Json;
using testsupport::LoopbackHttpServer;

// A missing file reads as an empty string, so a comparison with non-empty content also proves that
// the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A phone (Android unless a test says otherwise) whose channel's update server is a loopback
// server, a writable folder and key-value store of the test's own, and the app stage counted.
struct HotUpdateTest : testsupport::ClientTest {
    HotUpdateTest() {
        // Process id and test name together keep tests that run side by side out of each other's
        // files; what an earlier run left under the same name is removed first.
        root = fs::temp_directory_path() / ("qz_hot_update_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        writable = root.string() + "/";
        auto& files = platform::FileUtils::shared();
        // Saved before anything changes them, since an applied patch puts its own folder at the
        // front of the search paths and later tests would find its files.
        previousPaths = files.getSearchPaths();
        files.setWritablePath(writable);
        store = std::make_unique<platform::UserDefault>(root);
        platform::UserDefault::setShared(store.get());

        platform::Director::shared().reset();
        platform::Director::shared().attachTo(clock);
        for (const char* image : {"ui/buttons/anniu_01.png", "ui/buttons/anniu_02.png"}) {
            platform::TextureCache::shared().addTexture(image, 150, 60);
        }
        platform::setPlatformKind(PlatformKind::Android);
        qz::Config::current() = qz::Config{};
        auto& info = qz::ClientInfo::shared();
        info.reset();
        // The public key belongs to `keys`, so whatever goodPatch() signs passes the check. A test
        // that wants a refusal signs with another pair or replaces this field.
        info.copyFrom(Json{{"channelName", "test"},
                           {"updateServer", server.url("/backstage/")},
                           {HotUpdate::kPublicKeyField, keys.publicHex()}});
        qz::G_serverInfo() = nullptr;
        // A counter takes the place of the application, so appRuns reaching 1 is the sign that an
        // update has run to its end.
        qz::Entry::setStage(qz::Entry::kApp, [this] { ++appRuns; });
        HotUpdate::registerStage();
        // The hook records the exit code and returns, which lets a test go on and look at the
        // state after a cancel.
        previousExit = platform::ProcessExit::setHook([this](int code) { exits.push_back(code); });
        // Of the launch command only the last argument, the page to open, is kept; true reports a
        // successful launch.
        platform::SystemBrowser::shared().setLauncher([this](const std::vector<std::string>& arguments) {
            opened.push_back(arguments.back());
            return true;
        });
    }
    ~HotUpdateTest() override {
        // The update goes first, because a running one may still use the HTTP client, the store
        // and the folder that are taken down below.
        HotUpdate::unload();
        platform::HttpClient::shared().reset();
        platform::Director::shared().reset();
        platform::TextureCache::shared().removeAllTextures();
        qz::Entry::clearStages();
        qz::ClientInfo::shared().reset();
        qz::Config::current() = qz::Config{};
        qz::G_serverInfo() = nullptr;
        platform::SystemBrowser::shared().setLauncher({});
        platform::ProcessExit::setHook(previousExit);
        platform::resetPlatformKind();
        // The shared pointer is cleared before the store it points to is destroyed.
        platform::UserDefault::setShared(nullptr);
        store.reset();
        platform::FileUtils::shared().setWritablePath("");
        platform::FileUtils::shared().setSearchPaths(previousPaths);
        // With an error code the removal cannot throw out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // --- the update server ---
    void serverList(const Json& reply) { server.reply("/backstage/serverListServlet", 200, reply.dump()); }
    // Serves a patch archive and its signature; returns the entry of `versions`.
    Json patch(const std::string& versionNo, const std::string& archive, const std::string& signature) {
        // The signature is served at the archive's own path with ".sig" added. Registering a
        // version again replaces both replies, which is how a test repairs a patch it broke.
        const std::string path = "/patches/" + versionNo + ".zip";
        server.reply(path, 200, archive, "application/zip");
        server.reply(path + ".sig", 200, signature, "application/octet-stream");
        return Json{{"versionNo", versionNo}, {"zip_url", server.url(path)}};
    }
    Json goodPatch(const std::string& versionNo, const std::string& content = "patched") {
        // The version number is the top folder inside the archive, so unpacking into the writable
        // folder gives 0.1.11/res/a.txt, for example.
        const std::string archive = patchfixtures::makeZip({{versionNo + "/res/a.txt", content}});
        return patch(versionNo, archive, keys.sign(archive));
    }
    // The version 0.1.12 differs from the client's 0.1.10 in the third number only, so these
    // replies lead to patches and not to the store. An allSize of 2 is shown as 2.00MB in the
    // dialog and 2000K in the progress text.
    static Json reply(const std::vector<Json>& versions, const std::vector<std::string>& historys, double allSize = 2) {
        Json h = Json::array();
        for (const auto& v : historys) h.push_back({{"versionNo", v}});
        return Json{{"message", ""},
                    {"version", "0.1.12"},
                    {"updateUrl", "https://store.example/app"},
                    {"versions", Json(versions)},
                    {"allSize", allSize},
                    {"historys", h},
                    {"servers", Json::array()}};
    }
    int requestsTo(const std::string& path) const {
        int count = 0;
        // Each comparison adds 0 or 1. The query is held apart from the path, so it does not
        // affect the match.
        for (const auto& r : server.requests()) count += r.path == path;
        return count;
    }

    // --- frames ---
    // Frames of 10 ms that wait for the network in between, until `done` or the frame limit.
    bool pumpUntil(const std::function<bool()>& done, int maxFrames = 1500) {
        // The condition is tested before each frame and once more after the last, so one that
        // already holds costs no frame. The default limit of 1500 frames is 15 seconds of test
        // time.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            clock.advance(0.01, 0.01);
            platform::HttpClient::shared().waitForActivity(2);
            // Looked up anew on every round, as a frame can start, replace or drop the updater.
            if (auto run = HotUpdate::current(); run && run->updater() && run->updater()->running()) {
                run->updater()->waitForActivity(2);
            }
        }
        return done();
    }
    std::shared_ptr<qz::UpdateDialog> waitForDialog() {
        std::shared_ptr<qz::UpdateDialog> dialog;
        // A dialog already on screen is returned at once, so the previous one has to be tapped
        // away before the next is awaited. Null means the frame limit ran out.
        pumpUntil([&] {
            auto run = HotUpdate::current();
            dialog = run ? run->dialog() : nullptr;
            return dialog != nullptr;
        });
        return dialog;
    }
    void tap(platform::Node& button) {
        // The point is converted to world space because touches are injected on the screen, not on
        // a node; the frame after it lets the tap take effect.
        injector.tap(button.convertToWorldSpaceAR({0, 0}));
        clock.advance(0.01, 0.01);
    }
    // The default tells a value never stored, "(none)", from one stored as an empty string.
    std::string versionPaths() const { return store->getStringForKey("version_paths", "(none)"); }
    // Needs a current update that has a scene; neither pointer is checked.
    qz::UpdateScene& scene() { return *HotUpdate::current()->scene(); }

    patchfixtures::KeyPair keys;
    LoopbackHttpServer server;
    fs::path root;
    std::string writable;
    std::vector<std::string> previousPaths;
    std::unique_ptr<platform::UserDefault> store;
    platform::ProcessExit::Hook previousExit;
    platform::TouchInjector injector;
    int appRuns = 0;
    std::vector<int> exits;
    std::vector<std::string> opened;
};

TEST_F(HotUpdateTest, NoPatchesStoresTheHistoryAndGoesOn) {
    struct Case {
        const char* name;
        Json historys;
        std::string expected;
    };
    // A null here stands for a reply without the "historys" key, which is erased below; it has to
    // behave like an empty list.
    const std::vector<Case> cases = {
        {"two versions", Json::array({{{"versionNo", "0.1.11"}}, {{"versionNo", "0.1.12"}}}), "0.1.11,0.1.12"},
        {"empty", Json::array(), ""},
        {"missing", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appRuns = 0;
        // An old value is put in before each case, so the empty result of the last two proves that
        // it was overwritten and not merely absent.
        store->setStringForKey("version_paths", "0.1.9");
        Json r = reply({}, {});
        if (c.historys.is_null()) {
            r.erase("historys");
        } else {
            r["historys"] = c.historys;
        }
        serverList(r);
        qz::Entry::runStage(qz::Entry::kHotUpdate);
        ASSERT_TRUE(pumpUntil([&] { return appRuns == 1; }));
        EXPECT_EQ(versionPaths(), c.expected);
        EXPECT_EQ(qz::G_serverInfo(), r);
        const auto& paths = platform::FileUtils::shared().getSearchPaths();
        // The newest version is searched first: a history of 0.1.11 and 0.1.12 puts the 0.1.12
        // folder in front. Without a history the base folder leads.
        EXPECT_EQ(paths.front(), c.expected.empty() ? qz::Entry::baseFolder() : writable + "0.1.12/");
    }
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // The client reports 0.1.10 although version_paths held 0.1.9 when the stage began, so the
    // number sent is not the stored one.
    EXPECT_EQ(requests.back().query, "versionNo=0.1.10&operator=test");
    EXPECT_EQ(requestsTo("/backstage/serverListServlet"), 3);
}

TEST_F(HotUpdateTest, DesktopStoresEmptyVersionPathsWithoutARequest) {
    platform::setPlatformKind(PlatformKind::Linux);
    store->setStringForKey("version_paths", "0.1.11");
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    // Checked without pumping: on desktop the application stage runs before runStage() returns.
    EXPECT_EQ(appRuns, 1);
    EXPECT_EQ(versionPaths(), "");
    // A second of frames would bring out a request that had merely been put off.
    clock.advance(1);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HotUpdateTest, TwoPatchesDownloadWithProgressAndApply) {
    store->setStringForKey("version_paths", "0.1.10");
    // Both archives carry res/a.txt with different content, so the lookup at the end shows which
    // version wins.
    serverList(reply({goodPatch("0.1.11", "first"), goodPatch("0.1.12", "second")}, {"0.1.11", "0.1.12"}));
    qz::Entry::runStage(qz::Entry::kHotUpdate);

    auto confirm = waitForDialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "主人,将要更新2.00MB的资源,\n您现在是否要更新？\n选择不更新将会退出游戏.");
    EXPECT_EQ(confirm->getParent(), HotUpdate::current()->scene().get());
    EXPECT_EQ(confirm->getLocalZOrder(), qz::UpdateDialog::kZOrder);
    ASSERT_NE(scene().currentVersionLabel(), nullptr);
    EXPECT_EQ(scene().currentVersionLabel()->getString(), "当前版本:0.1.10");
    EXPECT_EQ(scene().targetVersionLabel()->getString(), "升级至版本:0.1.12");

    // Every bar target on the way, through the label texts the progress reports set.
    std::vector<std::string> texts;
    double highestTarget = 0;
    tap(confirm->okButton());
    ASSERT_TRUE(pumpUntil([&] {
        // A text is recorded only when it differs from the last one, so repeated frames add
        // nothing. The label may not exist yet, hence the pointer test.
        if (auto* label = scene().progressLabel(); label && (texts.empty() || texts.back() != label->getString())) {
            texts.push_back(label->getString());
        }
        if (auto* bar = scene().progressBar()) highestTarget = std::max(highestTarget, bar->getPercentage());
        return appRuns == 1;
    }));
    // Runs past the time the bar takes to move, so that its final value is read and not one on the
    // way.
    clock.advance(qz::UpdateScene::kProgressSeconds + 0.1);
    // Two finished archives would give (1 + 1) / 2 = 100 %, but the display stops at 99.5 %, and
    // 99.5 % of 2000K is the 1990K in the label.
    EXPECT_NEAR(scene().progressBar()->getPercentage(), 99.5, 0.01);  // 100 % of the second archive
    EXPECT_EQ(scene().progressLabel()->getString(), "正在更新(1990K / 2000K)");
    EXPECT_LT(highestTarget, 100);
    // The shown amounts only grow and stay below the total until the application module loads.
    double shown = -1;
    for (const std::string& text : texts) {
        if (text.empty()) continue;
        double done = 0, total = 0;
        // Both numbers have to be read, which also pins the wording of the label around them.
        ASSERT_EQ(std::sscanf(text.c_str(), "正在更新(%lfK / %lfK)", &done, &total), 2) << text;
        EXPECT_GE(done, shown) << text;
        EXPECT_LT(done, 2000) << text;
        EXPECT_EQ(total, 2000) << text;
        shown = done;
    }

    EXPECT_EQ(versionPaths(), "0.1.11,0.1.12");
    EXPECT_EQ(readFile(writable + "0.1.11/res/a.txt"), "first");
    EXPECT_EQ(readFile(writable + "0.1.12/res/a.txt"), "second");
    // Archive and signature are removed once the patch is in place; only the unpacked folders
    // stay.
    EXPECT_FALSE(fs::exists(writable + "0.1.11.zip"));
    EXPECT_FALSE(fs::exists(writable + "0.1.12.zip.sig"));
    EXPECT_EQ(platform::FileUtils::shared().fullPathForFilename("res/a.txt"), writable + "0.1.12/res/a.txt");
    EXPECT_TRUE(console.contains("apply patch befor\t0.1.10"));
    EXPECT_TRUE(console.contains("apply patch after\t0.1.11,0.1.12"));
}

// The second archive comes from a peer that sends its head and holds the body back, so its first
// progress report is the one of 0 %: (1 + 0) / 2 of the whole.
TEST_F(HotUpdateTest, TheFirstReportOfTheSecondArchiveShowsHalfTheTotal) {
    testsupport::RawHttpPeer peer;
    const std::string second = patchfixtures::makeZip({{"0.1.12/res/a.txt", "second"}});
    // The entry is written by hand because this archive comes from the peer and not from the
    // loopback server that patch() fills.
    const Json held{{"versionNo", "0.1.12"}, {"zip_url", peer.url("/0.1.12.zip")}};
    serverList(reply({goodPatch("0.1.11", "first"), held}, {"0.1.11", "0.1.12"}, 2));
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    tap(waitForDialog()->okButton());

    // The peer is asked for a connection between frames, since the client only gets as far as
    // connecting while frames run.
    ASSERT_TRUE(pumpUntil([&] { return peer.accept(); }));
    const std::string firstArchiveDone = scene().progressLabel()->getString();
    // The head announces the full size with no body behind it, so the client knows the total while
    // nothing has arrived.
    peer.send(testsupport::RawHttpPeer::head(second.size()));
    ASSERT_TRUE(pumpUntil([&] { return scene().progressLabel()->getString() != firstArchiveDone; }));
    // Half of the 2000K total, as one of two archives is done and the other stands at zero.
    EXPECT_EQ(scene().progressLabel()->getString(), "正在更新(1000K / 2000K)");
    clock.advance(qz::UpdateScene::kProgressSeconds + 0.1);
    EXPECT_NEAR(scene().progressBar()->getPercentage(), 50, 0.01);

    peer.send(second);
    peer.finish();
    ASSERT_TRUE(pumpUntil([&] { return peer.accept(); }));  // the signature, beside the archive
    // The signature has to cover exactly the bytes sent above, so it is made from the same string.
    const std::string signature = keys.sign(second);
    peer.send(testsupport::RawHttpPeer::head(signature.size()) + signature);
    peer.finish();
    ASSERT_TRUE(pumpUntil([&] { return appRuns == 1; }));
    EXPECT_EQ(readFile(writable + "0.1.12/res/a.txt"), "second");
}

TEST_F(HotUpdateTest, FailingSecondDownloadRetriesFromTheServerList) {
    const Json first = goodPatch("0.1.11");
    Json second = goodPatch("0.1.12");
    // Only the archive's reply is replaced, and its signature stays available, so the failure
    // comes from the download alone.
    server.reply("/patches/0.1.12.zip", 404, "gone");
    store->setStringForKey("version_paths", "0.1.10");
    serverList(reply({first, second}, {"0.1.11", "0.1.12"}));
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    tap(waitForDialog()->okButton());

    const auto retry = waitForDialog();
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), "网络不给力,无法下载更新文件.\n点击确定重试.");
    // Unpacking waits until every archive has arrived. The first one therefore lies in the
    // writable folder as a file, with no version folder beside it.
    EXPECT_TRUE(fs::exists(writable + "0.1.11.zip"));  // downloaded, not unpacked
    EXPECT_FALSE(fs::exists(writable + "0.1.11"));
    EXPECT_EQ(versionPaths(), "0.1.10");
    EXPECT_EQ(appRuns, 0);

    // OK asks for the server list again and downloads both archives afresh.
    goodPatch("0.1.12");
    tap(retry->okButton());
    tap(waitForDialog()->okButton());
    ASSERT_TRUE(pumpUntil([&] { return appRuns == 1; }));
    EXPECT_EQ(requestsTo("/backstage/serverListServlet"), 2);
    EXPECT_EQ(requestsTo("/patches/0.1.11.zip"), 2);
    EXPECT_EQ(versionPaths(), "0.1.11,0.1.12");
}

TEST_F(HotUpdateTest, UnpackFailureKeepsTheOldVersionPaths) {
    store->setStringForKey("version_paths", "0.1.10");
    // A plain file under the folder's name makes unpacking fail after the download and the
    // signature check have passed.
    std::ofstream(writable + "0.1.11") << "a file where the patch folder goes";
    serverList(reply({goodPatch("0.1.11")}, {"0.1.11"}));
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    tap(waitForDialog()->okButton());

    const auto retry = waitForDialog();
    ASSERT_TRUE(retry);
    // The dialog shows the line about lacking space although the cause here is a blocked path; the
    // console line below names the archive and the target.
    EXPECT_EQ(retry->text(), "应用补丁失败，您的设备空间已不足.\n点击确定重试.");
    EXPECT_TRUE(console.contains("解压zip失败:" + writable + "0.1.11.zip->" + writable));
    // version_paths still names the old version, so a failed patch is not entered as installed.
    EXPECT_EQ(versionPaths(), "0.1.10");
    EXPECT_EQ(appRuns, 0);
}

// A link where the patch folder goes is removed, never followed: the folder it points to keeps
// its files and the patch is unpacked into a real folder.
TEST_F(HotUpdateTest, ALinkAtThePatchFolderIsReplacedNotEmptied) {
    // The link's target lies inside the test's root, so it is cleaned up with everything else.
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "one") << "1";
    std::ofstream(outside / "two") << "2";
    fs::create_directory_symlink(outside, writable + "0.1.11");
    serverList(reply({goodPatch("0.1.11", "first")}, {"0.1.11"}));
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    tap(waitForDialog()->okButton());
    // A failure here does not end the test, so the files behind the link are examined either way.
    EXPECT_TRUE(pumpUntil([&] { return appRuns == 1; }));

    EXPECT_EQ(readFile(outside / "one"), "1");
    EXPECT_EQ(readFile(outside / "two"), "2");
    EXPECT_FALSE(fs::is_symlink(writable + "0.1.11"));
    EXPECT_EQ(readFile(writable + "0.1.11/res/a.txt"), "first");
    // A patch unpacked through the link would have left its res folder here.
    EXPECT_FALSE(fs::exists(outside / "res"));
}

// A patch of many files is checked and unpacked off the frame thread: the frame that finishes the
// last download only hands it over, the application stage runs on a later frame, and an update
// dropped meanwhile leaves no part of its patch (and no staging folder) behind.
TEST_F(HotUpdateTest, ALargePatchIsAppliedOffTheFrameThread) {
    // Enough files that unpacking is expected to last beyond one frame, so the pump can catch the
    // updater while it is applying.
    const int files = 1000;
    const auto manyFiles = [&](const std::string& versionNo) {
        std::vector<testsupport::ZipEntry> entries;
        for (int i = 0; i < files; ++i) entries.push_back({versionNo + "/res/f" + std::to_string(i) + ".txt", "x"});
        return patchfixtures::makeZip(entries);
    };
    const auto applying = [] {
        // Expects an update to be current; only the updater itself may still be null.
        auto* updater = HotUpdate::current()->updater();
        return updater && updater->applying();
    };
    const std::string first = manyFiles("0.1.11");
    serverList(reply({patch("0.1.11", first, keys.sign(first))}, {"0.1.11"}));
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    tap(waitForDialog()->okButton());
    ASSERT_TRUE(pumpUntil(applying));
    // While the patch is being applied nothing is committed: the application has not started and
    // version_paths has never been written.
    EXPECT_EQ(appRuns, 0);
    EXPECT_EQ(versionPaths(), "(none)");
    ASSERT_TRUE(pumpUntil([&] { return appRuns == 1; }));
    EXPECT_EQ(readFile(writable + "0.1.11/res/f" + std::to_string(files - 1) + ".txt"), "x");
    EXPECT_EQ(versionPaths(), "0.1.11");

    const std::string second = manyFiles("0.1.12");
    serverList(reply({patch("0.1.12", second, keys.sign(second))}, {"0.1.11", "0.1.12"}));
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    tap(waitForDialog()->okButton());
    ASSERT_TRUE(pumpUntil(applying));
    // Drops the update in the middle of its work. What the worker leaves must be all or nothing,
    // so the checks below accept either no folder or a complete one.
    HotUpdate::unload();
    EXPECT_FALSE(fs::exists(writable + platform::ZipArchive::kStagingName));
    if (fs::exists(writable + "0.1.12")) {  // only when the worker was done before the drop
        // The last file of the archive, f999.txt, stands for a complete patch.
        EXPECT_TRUE(fs::exists(writable + "0.1.12/res/f" + std::to_string(files - 1) + ".txt"));
    }
    // The dropped patch is not recorded even if its folder was finished.
    EXPECT_EQ(versionPaths(), "0.1.11");
}

// An archive that fails its check is deleted and nothing of it is unpacked; the retry dialog shows
// the retry line alone.
TEST_F(HotUpdateTest, ArchiveCheckFailures) {
    // A proper key pair, but not the one the client was told about, so its signatures are well
    // formed and still refused.
    patchfixtures::KeyPair stranger;
    const std::string good = patchfixtures::makeZip({{"0.1.11/res/a.txt", "x"}});
    struct Case {
        const char* name;
        std::string archive;
        std::string signature;
        std::string publicKey;
    };
    // An Ed25519 signature has 64 bytes, so 40 is too short. One byte added behind the archive is
    // enough to break a correct signature, and without a configured key nothing is accepted.
    const std::vector<Case> cases = {
        {"signed by another key", good, stranger.sign(good), keys.publicHex()},
        {"signature cut short", good, keys.sign(good).substr(0, 40), keys.publicHex()},
        {"altered after signing", good + "x", keys.sign(good), keys.publicHex()},
        {"no update public key", good, keys.sign(good), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the key alone; the update server's address stays from the constructor. It is set
        // for each case because the cases differ in it.
        qz::ClientInfo::shared().copyFrom(Json{{HotUpdate::kPublicKeyField, c.publicKey}});
        store->setStringForKey("version_paths", "0.1.10");
        serverList(reply({patch("0.1.11", c.archive, c.signature)}, {"0.1.11"}));
        qz::Entry::runStage(qz::Entry::kHotUpdate);
        tap(waitForDialog()->okButton());
        const auto retry = waitForDialog();
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->text(), "\n点击确定重试.");
        // Unlike an archive kept after another one failed to download, a refused archive does not
        // stay on the disk.
        EXPECT_FALSE(fs::exists(writable + "0.1.11.zip"));
        EXPECT_FALSE(fs::exists(writable + "0.1.11"));
        EXPECT_EQ(versionPaths(), "0.1.10");
        EXPECT_TRUE(console.contains("patch 0.1.11 refused")) << console.text();
    }
    EXPECT_EQ(appRuns, 0);
}

TEST_F(HotUpdateTest, EntriesOutsideTheVersionFolderAreRefused) {
    // All four are signed with the right key, so it is the entry names that get them refused. The
    // first begins with the proper folder and then climbs out of it. In the first three a good
    // entry comes before the bad one, and still nothing is unpacked.
    const std::vector<std::vector<testsupport::ZipEntry>> archives = {
        {{"0.1.11/res/a.txt", "x"}, {"0.1.11/../evil.txt", "x"}},
        {{"0.1.11/res/a.txt", "x"}, {"UserDefault.json", "{}"}},
        {{"0.1.11/res/a.txt", "x"}, {"0.1.12/res/a.txt", "x"}},
        {{"0.1.11", "a file in place of the folder"}},
    };
    store->setStringForKey("keep", "me");
    // Written out now, so that there is a file on disk that an entry named UserDefault.json could
    // have overwritten.
    store->flush();
    const std::string stored = readFile(store->path());
    for (const auto& entries : archives) {
        SCOPED_TRACE(entries.back().name);
        const std::string archive = patchfixtures::makeZip(entries);
        serverList(reply({patch("0.1.11", archive, keys.sign(archive))}, {"0.1.11"}));
        qz::Entry::runStage(qz::Entry::kHotUpdate);
        tap(waitForDialog()->okButton());
        const auto retry = waitForDialog();
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->text(), "\n点击确定重试.");
        EXPECT_FALSE(fs::exists(writable + "0.1.11"));
        EXPECT_FALSE(fs::exists(root.parent_path() / "evil.txt"));
        EXPECT_FALSE(fs::exists(writable + "0.1.11.zip"));
        EXPECT_EQ(readFile(store->path()), stored);
    }
    EXPECT_EQ(appRuns, 0);
}

// Values of the server that would become paths are checked before anything is downloaded.
TEST_F(HotUpdateTest, UnsafeServerValuesEndInTheRetryDialog) {
    // Using this ordinary address lets the request count at the end show that a bad version number
    // stops the update before any download.
    const std::string url = server.url("/patches/p.zip");
    const std::vector<std::pair<const char*, Json>> replies = {
        {"versionNo with a path", reply({{{"versionNo", "../0.1.11"}, {"zip_url", url}}}, {"0.1.11"})},
        {"versionNo of dots", reply({{{"versionNo", ".."}, {"zip_url", url}}}, {".."})},
        {"archive name ..", reply({{{"versionNo", "0.1.11"}, {"zip_url", server.url("/patches/..")}}}, {"0.1.11"})},
        {"archive over the store",
         reply({{{"versionNo", "0.1.11"}, {"zip_url", server.url("/UserDefault.json")}}}, {"0.1.11"})},
        {"history with a path", reply({}, {"0.1.11", "0.1.12/../../x"})},
        {"versions not a list",
         [&] {
             Json r = reply({}, {"0.1.11"});
             r["versions"] = "0.1.11";
             return r;
         }()},
    };
    store->setStringForKey("version_paths", "0.1.10");
    for (const auto& [name, r] : replies) {
        SCOPED_TRACE(name);
        serverList(r);
        qz::Entry::runStage(qz::Entry::kHotUpdate);
        auto retry = waitForDialog();
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), "\n点击确定重试.");
        EXPECT_TRUE(console.contains("server list refused"));
        // A refused reply is not published: the server info keeps the null it had from the
        // constructor.
        EXPECT_TRUE(qz::G_serverInfo().is_null());
    }
    EXPECT_EQ(versionPaths(), "0.1.10");
    EXPECT_EQ(requestsTo("/patches/p.zip"), 0);
    EXPECT_EQ(appRuns, 0);
}

TEST_F(HotUpdateTest, StoreUpdateOpensTheStorePageAndGoesNoFurther) {
    platform::setPlatformKind(PlatformKind::IPhone);
    Json r = reply({goodPatch("0.1.11")}, {"0.1.11"});
    // The second number rises from 1 to 2, which calls for a store update. The reply offers a
    // patch as well, to show that the store takes precedence and the patch is not fetched.
    r["version"] = "0.2.0";
    serverList(r);
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    auto notice = waitForDialog();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "请前往升级您的游戏至最新版本-{0.2.0}.");
    EXPECT_EQ(HotUpdate::current()->state(), HotUpdate::State::StoreUpdate);
    tap(notice->okButton());
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/app"});
    EXPECT_EQ(HotUpdate::current()->dialog(), nullptr);
    // A second of frames after the tap shows that the update neither asks for the list again nor
    // moves on.
    clock.advance(1);
    EXPECT_EQ(requestsTo("/backstage/serverListServlet"), 1);
    EXPECT_EQ(requestsTo("/patches/0.1.11.zip"), 0);
    EXPECT_EQ(appRuns, 0);
}

// No usable reply (an error status, a 200 that is not JSON) or a server message: a dialog whose OK
// asks again.
TEST_F(HotUpdateTest, FailedServerListAsksAgain) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string text;
    };
    // The first body is valid JSON, so the status alone makes it fail. The last reply is well
    // formed, and its message replaces the standard text in the dialog.
    const std::vector<Case> cases = {
        {"error status", 500, "{}", HotUpdate::kConnectText},
        {"200 not JSON", 200, "<html>portal</html>", HotUpdate::kConnectText},
        // Copying a value this deep into the server info once overflowed the stack.
        {"200 nested 200000 deep", 200, "{\"servers\":" + std::string(200000, '[') + std::string(200000, ']') + "}",
         HotUpdate::kConnectText},
        {"server message", 200, Json{{"message", "服务器维护中"}}.dump(), "服务器维护中"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appRuns = 0;
        // The server's log runs on through all cases, so each one counts from here: one request
        // that fails and one after OK make two.
        const int before = requestsTo("/backstage/serverListServlet");
        server.reply("/backstage/serverListServlet", c.status, c.body);
        qz::Entry::runStage(qz::Entry::kHotUpdate);
        auto dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text(), c.text);
        EXPECT_FALSE(console.contains(std::string(1000, '[')));  // the reply is logged as a bounded prefix
        // The good reply is in place before OK is tapped, because the new request may go out at
        // once.
        serverList(reply({}, {}));
        tap(dialog->okButton());
        ASSERT_TRUE(pumpUntil([&] { return appRuns == 1; }));
        EXPECT_EQ(requestsTo("/backstage/serverListServlet"), before + 2);
    }
}

TEST_F(HotUpdateTest, CancelEndsTheApp) {
    serverList(reply({goodPatch("0.1.11")}, {"0.1.11"}));
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    auto confirm = waitForDialog();
    ASSERT_NE(confirm, nullptr);
    tap(confirm->cancelButton());
    // Cancelling counts as a normal end, with exit code 0 and a single call of the hook.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(HotUpdate::current()->dialog(), nullptr);
    EXPECT_EQ(requestsTo("/patches/0.1.11.zip"), 0);
}

}  // namespace
