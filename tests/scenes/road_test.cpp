// The road a new player walks, end to end: the client's own start-up and wiring against the
// development server's library on free ports, driven through taps and typed text only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Display.h"
#include "lib/Entry.h"
#include "lib/ErrorReport.h"
#include "lib/RunningSkills.h"
#include "lib/SceneFactory.h"
#include "lib/Session.h"
#include "lib/StoreRegistry.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "net/GameSocket.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/NativeAlert.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"
#include "platform/RecordingNativeBridge.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Label.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/sdl/FontLocator.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/touch/TextInputInjector.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/GameHooks.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "scenes/RoleScene.h"
#include "scenes/Wiring.h"
#include "sdk/ChannelSetup.h"
#include "sdk/ClientInfo.h"
#include "sdk/Utils.h"
#include "server/DevServer.h"
#include "support/ClientTest.h"
#include "support/FramePump.h"
#include "support/Xvfb.h"
#include "update/HotUpdate.h"
#include "views/CcbMap.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"

namespace {

namespace fs = std::filesystem;
using qz::Json;

// The same key goes to the development server and into the client's channel_keys.json, so both
// sides agree on it. It is also the string the first test searches the client's log for.
constexpr const char* kKey = "5e6f7a8b9c0d1e2f3";

// Gives null while no scene runs or while the running one is of another type, so it serves both as
// a polling condition and as a typed getter.
template <class T>
std::shared_ptr<T> running() {
    return std::dynamic_pointer_cast<T>(platform::Director::shared().getRunningScenePtr());
}

// The middle is taken in the node's own space and then converted, so nested or moved nodes are
// still hit: a 100 by 40 node gives the local point (50, 20) before conversion.
platform::Vec2 centreOf(const platform::Node& node) {
    const auto size = node.getContentSize();
    return node.convertToWorldSpace({size.width / 2, size.height / 2});
}

// A package folder whose content is the checkout's, but for build settings that send the client to
// the development server on its free port, and a channel key of the test's own.
class RoadTest : public testsupport::ClientTest {
protected:
    // Port 0 lets the system pick a free port, which is known only once dev is built; the build
    // settings below read it back through httpPort(). The log callback writes to lines under
    // linesMutex, as served() reads the same vector.
    RoadTest()
        : dev({0, "/backstage/", "test", kKey}, [this](const std::string& line) {
              std::lock_guard lock(linesMutex);
              lines.push_back(line);
          }) {
        // The process id and the test's name keep parallel runs and the tests of one run in
        // separate folders.
        root = fs::temp_directory_path() / ("qz_road_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        const fs::path base = root / "pkg";
        fs::create_directories(base / "res/config");
        fs::create_directories(root / "data");
        // The tests must be started from the root of the checkout, since ccb and res are looked up
        // under the current folder.
        const fs::path checkout = fs::current_path();
        fs::create_directory_symlink(checkout / "ccb", base / "ccb");
        // Everything in res is linked but config. That one has to be a real folder, because files
        // are written into it below and a link would carry those writes into the checkout.
        for (const auto& entry : fs::directory_iterator(checkout / "res")) {
            if (entry.path().filename() != "config") {
                fs::create_directory_symlink(entry.path(), base / "res" / entry.path().filename());
            }
        }
        for (const char* file : {"channels.json", "block_words.txt"}) {
            fs::copy_file(checkout / "res/config" / file, base / "res/config" / file);
        }
        std::ofstream(base / "res/config/channel_keys.json") << Json{{"com.drolm.player.test", kKey}}.dump();
        // The checkout's build settings are kept as they are but for the two server entries. The
        // path of the update server has to match the prefix given to dev in the initialiser list.
        std::ifstream in(checkout / "res/config/build.json");
        Json build = Json::parse(in);
        build["G_UPDATESERVER"] = "http://127.0.0.1:" + std::to_string(dev.httpPort()) + "/backstage/";
        build["G_REPORTSERVER"] = "http://127.0.0.1:" + std::to_string(dev.httpPort());
        std::ofstream(base / "res/config/build.json") << build.dump();
        packageFolder = base.string() + "/";

        auto& files = platform::FileUtils::shared();
        // FileUtils is shared by the whole process, so the search paths are saved here for the
        // destructor to put back.
        previousPaths = files.getSearchPaths();
        files.setWritablePath((root / "data").string());
        // These three are members of the fixture and are shared by address, so the destructor has
        // to withdraw them before the members are destroyed.
        platform::NativeBridge::setShared(&bridge);
        platform::AudioEngine::setShared(&audio);
        platform::NativeAlert::setShared(&nativeAlert);
        // The director is emptied before it is tied to the test's clock. From then on time passes
        // for the scenes only when a test advances that clock.
        platform::Director::shared().reset();
        platform::Director::shared().attachTo(clock);
        dev.game().pollFromFrames();
        qz::Wiring::install();
    }
    // Undoes the process-wide state the client has set up, so that the next test starts from
    // nothing. A new hook, stage, registry entry or singleton touched by the start-up needs its
    // counterpart here.
    ~RoadTest() override {
        platform::HttpClient::shared().reset();
        qz::SocketController::destroyInstance();
        if (auto spinner = qz::Loading::getInstance()) spinner->hide();
        qz::Loading::destroyInstance();
        clock.advance(1.0 / 60);
        // Released by hand, as a member would otherwise outlive this body and be destroyed only
        // after everything below had been unloaded.
        entry.reset();
        qz::HotUpdate::unload();
        qz::App::unload();
        qz::UserModels::unload();
        qz::GameConfig::shared().reset();
        qz::ErrorReport::setAccountHook({});
        for (const char* row : {"UserState", "ScrollListPane", "ColumnarBar", "NumberBox", "Article"})
            qz::ccb_map().remove(row);
        qz::ScreenHooks::clear();
        qz::GameHooks::clear();
        qz::SceneFactory::clear();
        qz::SocketController::hooks() = {};
        qz::StoreRegistry::clear();
        qz::RoleModels::hooks() = {};
        qz::ModelRegistry::unregisterKind("mercenary");
        qz::ModelRegistry::unregisterKind("equip");
        qz::AppHooks::clear();
        qz::Entry::clearStages();
        qz::ChannelSetup::reset();
        qz::ClientInfo::shared().reset();
        qz::Utils::reset();
        for (auto name : qz::RunningSkills::kClasses) qz::RunningSkills::of(name).clear();
        qz::GameSocket::debugNet() = false;
        qz::Config::current() = qz::Config{};
        qz::G_serverInfo() = Json();
        platform::UserDefault::setShared(nullptr);
        // The shared pointers are cleared while the objects they point to still exist; the members
        // go only after this body ends.
        platform::NativeAlert::setShared(nullptr);
        platform::AudioEngine::setShared(nullptr);
        platform::NativeBridge::setShared(nullptr);
        platform::resetPlatformKind();
        platform::Director::shared().reset();
        qz::display::load();
        auto& files = platform::FileUtils::shared();
        files.setSearchPaths(previousPaths);
        files.setWritablePath("");
        // With an error code remove_all reports a failure instead of throwing out of the
        // destructor. It removes the symbolic links themselves and doesn't follow them, so the
        // checkout's ccb and res stay untouched.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The result tells whether the condition came true in time, so callers wrap it in ASSERT_TRUE.
    bool until(const std::function<bool()>& done) { return testsupport::pumpUntil(clock, done, 1800); }
    // Counts in sixtieths of a second: frames(60) moves the clock by one second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) clock.advance(1.0 / 60);
    }
    // The test login box: the account typed into the edit box, then 确定; then "login_btn".
    void typeAccountAndLogIn(const std::string& account) {
        // The scene is tested before its box is asked for, because running() is null until the
        // login scene is up. The fatal assertions need a function returning void, and a failed one
        // leaves this helper, not the calling test.
        ASSERT_TRUE(until([] { return running<qz::LoginScene>() && running<qz::LoginScene>()->accountBox(); }));
        const auto scene = running<qz::LoginScene>();
        const auto box = scene->accountBox();
        // The box is tapped first because the injected text names no target of its own. Any text
        // already in it is then deleted, or the account would be added to the end of it.
        touch.tap(centreOf(*box));
        while (!box->getText().empty()) ASSERT_TRUE(typing.deleteBackward());
        ASSERT_TRUE(typing.insertText(account));
        touch.tap(centreOf(*scene->getChildByName(qz::LoginScene::kAccountView)->getChildByName("confirm")));
        frames(2);
        // The login button is tapped only once the account box is gone and a server has been
        // chosen.
        ASSERT_EQ(scene->accountBox(), nullptr);
        ASSERT_FALSE(scene->chosenServer().empty());
        touch.tap(centreOf(*scene->layout()->getNode("login_btn")));
    }
    // Returns a copy made under the lock, so callers can walk it while the server goes on logging.
    std::vector<std::string> served() {
        std::lock_guard lock(linesMutex);
        return lines;
    }
    // The game services served after the role's entry, without the connection number.
    std::vector<std::string> loadingServices() {
        // Collects the services between the role's entry and the city's first request, so whatever
        // the city asks for later doesn't change the result.
        std::vector<std::string> found;
        bool entered = false;
        for (const std::string& line : served()) {
            // The search starts at the '#', so it finds the space after the connection number: in
            // "game #3 BAG.openBag" that space is at 7 and the service starts at 8. For other
            // lines the value is meaningless, and the next line drops them.
            const auto service = line.substr(line.find(' ', 5) + 1);
            if (line.rfind("game #", 0) != 0) continue;
            if (service == "WORLDBOSS.serachStatus") break;  // the main city's first request
            // Tested before the flag is set, so ROLE.roleEnterGame itself is left out of the list.
            if (entered) found.push_back(service);
            if (service == "ROLE.roleEnterGame") entered = true;
        }
        return found;
    }

    fs::path root;
    std::string packageFolder;
    std::vector<std::string> previousPaths;
    platform::RecordingNativeBridge bridge;
    platform::SilentAudioEngine audio;
    platform::NativeAlert nativeAlert;
    platform::TouchInjector touch;
    platform::TextInputInjector typing;
    // The mutex and the lines are declared before dev, so they exist before the server can log and
    // are destroyed after it.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    gameserver::DevServer dev;
    std::unique_ptr<qz::Entry> entry;
};

TEST_F(RoadTest, ANewPlayerTypesAnAccountCreatesARoleLoadsAndReachesTheMainCity) {
    entry = std::make_unique<qz::Entry>(packageFolder);
    ASSERT_TRUE(entry->run());
    typeAccountAndLogIn("road-player");

    // The account has no role: role creation, a preset name from the dice, then create.
    ASSERT_TRUE(until([] { return running<qz::RoleScene>() != nullptr; }));
    const auto roles = running<qz::RoleScene>();
    int cityEntries = 0;
    // Bound before the role is created, so that the first entry into the city is counted too.
    qz::app().bind("MainScene_enter", [&] { ++cityEntries; });
    touch.tap(centreOf(*roles->layout()->getNode("dice_btn")));
    // The rolled name is kept, to be compared with the city's label and with the role that comes
    // back after the restart.
    const std::string name = roles->nameBox()->getText();
    ASSERT_FALSE(name.empty());
    touch.tap(centreOf(*roles->layout()->getNode("create_role_btn")));

    ASSERT_TRUE(until([] { return running<qz::MainScene>() != nullptr; }));
    // The whole sequence is compared, order and repeats included. It holds 14 requests for 12
    // loading steps, so the two don't pair off one to one; a change to what the loading asks for
    // has to be made here as well.
    EXPECT_EQ(loadingServices(),
              (std::vector<std::string>{"BAG.openBag", "BAG.openBag", "BAG.openBag", "BAG.openBag", "BAG.openBag",
                                        "BAG.openBag", "ANIMAL.openAnimalUI", "MERCENARY.openMercenaryUI",
                                        "BAG.openBag", "INSTANCE.getInstanceInfo", "EMAIL.getAllEmails",
                                        "ROLE.openAwardUI", "MALL.openShopUI", "VIP.viewFirstPayGift"}));
    EXPECT_TRUE(console.contains("[LOADING] 12 steps: 2.0%"));
    for (int i = 1; i <= 12; ++i) {
        // The word "step " in front keeps the numbers apart: "1/12 " alone would also be found in
        // "11/12 ".
        EXPECT_TRUE(console.contains(qz::format("step %d/12 ", i))) << i;
    }
    EXPECT_TRUE(console.contains("step 12/12 ShopModels: 100.0%"));
    const auto city = running<qz::MainScene>();
    EXPECT_EQ(city->ccb()->getNode<platform::Label>("username_txt")->getString(), name);
    EXPECT_EQ(cityEntries, 1);
    EXPECT_TRUE(nativeAlert.shown().empty());

    // No key, token or session id in the client's log.
    const std::string log = console.text();
    EXPECT_EQ(log.find(kKey), std::string::npos);
    EXPECT_EQ(log.find("token="), std::string::npos);
    EXPECT_EQ(log.find("sessionid"), std::string::npos);
    EXPECT_EQ(log.find("sessionId"), std::string::npos);

    // Every 180 s the dispatcher rolls the timing belt and resyncs energy and stamina, with no spinner.
    int rolls = 0;
    qz::app().bind("timingBeltRoll", [&] { ++rolls; });
    // The space put before the name makes the whole last word match, so a service whose name
    // merely ends the same way isn't counted.
    const auto servedCount = [&](const std::string& service) {
        std::size_t n = 0;
        for (const std::string& line : served())
            if (line.rfind("game #", 0) == 0 && line.ends_with(" " + service)) ++n;
        return n;
    };
    frames(60);  // the resync of the city's entry is answered first
    // The city's entry has already caused such requests, so only a rise above these counts shows a
    // new resync.
    const std::size_t physicalBefore = servedCount("INSTANCE.getPhysical");
    const std::size_t powerBefore = servedCount("INSTANCE.getPower");
    const auto spinner = qz::Loading::getInstance();
    bool spun = false;
    const auto role = qz::RoleModels::curRole();
    // Energy is emptied so that the 20 awaited below has to come from the server's reply and can't
    // be a leftover.
    role->set("physical", 0);
    role->save();
    // Steps of one second, 181 at most, reach just past the 180 s mark; the loop stops at the
    // first roll.
    for (int second = 0; second < 181 && rolls == 0; ++second) clock.advance(1.0);
    EXPECT_EQ(rolls, 1);
    ASSERT_TRUE(until([&] {
        // Sampled at each poll and remembered, because a spinner that came and went would be
        // missed by one look at the end. The counts show that the requests were served, the field
        // that the reply has reached the role.
        spun = spun || spinner->swallowTouches;
        return servedCount("INSTANCE.getPhysical") > physicalBefore && servedCount("INSTANCE.getPower") > powerBefore &&
               qz::RoleModels::curRole()->field("physical") == 20;
    }));
    EXPECT_FALSE(spun);
    EXPECT_EQ(qz::RoleModels::curRole()->field("max_physical"), 20);

    // A reply without currencies leaves the role's silver as it was.
    role->set("coin", 4321);
    role->save();
    bool answered = false;
    qz::Session::current()->send("LOGIN.heart", Json{{"no_loading", true}},
                                 [&](const Json&, const Json&) { answered = true; });
    // The role is checked only after the reply's callback has run; before that an unchanged value
    // would prove nothing.
    ASSERT_TRUE(until([&] { return answered; }));
    EXPECT_EQ(qz::RoleModels::curRole()->field("coin"), 4321);

    // After the soft restart the same account goes straight from the login to the loading.
    qz::app().reset();
    typeAccountAndLogIn("road-player");
    bool sawRoleScene = false;
    ASSERT_TRUE(until([&] {
        // Remembered across polls, since role creation could appear and be gone again before the
        // city is reached.
        sawRoleScene = sawRoleScene || running<qz::RoleScene>() != nullptr;
        return running<qz::MainScene>() != nullptr;
    }));
    EXPECT_FALSE(sawRoleScene);
    EXPECT_EQ(qz::RoleModels::curRole()->field("name"), name);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
}

// The desktop client in a window (software SDL under a virtual X server) walks the road against
// the development server and stands in the main city: the node tree, not the pixels, is checked.
TEST_F(RoadTest, InAWindowTheClientReachesTheMainCity) {
    std::string why;
    // Held to the end of the test and declared before the window, so the window is destroyed while
    // its X server still runs.
    const auto xvfb = testsupport::Xvfb::start(&why);
    if (!xvfb) GTEST_SKIP() << "no window here: " << why;
    platform::SdlWindow::Options options;
    options.width = 960;
    options.height = 640;
    options.software = true;
    auto window = platform::SdlWindow::open(options, &why);
    ASSERT_TRUE(window) << why;
    auto renderer = std::make_unique<platform::SdlRenderer>(window->renderer(), platform::FontLocator::locate().path);
    renderer->setCapture(true);
    // The reference is taken before ownership moves to the director. Moving the pointer leaves the
    // renderer where it is, so drawn stays valid until the director lets go of it.
    const platform::SdlRenderer& drawn = *renderer;
    platform::Director::shared().setRenderer(std::move(renderer));

    entry = std::make_unique<qz::Entry>(packageFolder);
    ASSERT_TRUE(entry->run());
    typeAccountAndLogIn("window-player");
    ASSERT_TRUE(until([] { return running<qz::RoleScene>() != nullptr; }));
    const auto roles = running<qz::RoleScene>();
    touch.tap(centreOf(*roles->layout()->getNode("dice_btn")));
    const std::string name = roles->nameBox()->getText();
    touch.tap(centreOf(*roles->layout()->getNode("create_role_btn")));
    ASSERT_TRUE(until([] { return running<qz::MainScene>() != nullptr; }));
    clock.advance(qz::MainScene::kStatusRefresh + 0.5);  // the entry's resync has come and the bar has been redrawn

    const auto city = running<qz::MainScene>();
    EXPECT_EQ(city->ccb()->getNode<platform::Label>("username_txt")->getString(), name);
    const auto role = qz::RoleModels::curRole();
    // Read as doubles so that the percentage isn't cut by whole-number division: 10 of 20 gives
    // 50, where integers would give 0.
    const double physical = role->field("physical").get<double>(), most = role->field("max_physical").get<double>();
    EXPECT_EQ(city->ccb()->getNode<platform::Label>("physical_txt")->getString(),
              qz::format("%d/%d", static_cast<int>(physical), static_cast<int>(most)));
    EXPECT_DOUBLE_EQ(city->physicalBar()->getPercentage(), physical / most * 100);
    EXPECT_GT(city->enduranceBar()->getPercentage(), 0);
    // The expected number of buildings comes from the table itself, so adding a row needs no
    // change here.
    const auto rows = qz::TableMetaHelper::getRowsInOrder("zhucheng");
    EXPECT_EQ(city->buildings().size(), rows.size());
    for (const auto& b : city->buildings()) {
        EXPECT_EQ(b.node->getParent(), city->city());
        EXPECT_EQ(b.board->getParent(), city->city());
    }
    const platform::Screenshot& shot = drawn.lastCapture();
    EXPECT_EQ(shot.width, 960);
    EXPECT_EQ(shot.height, 640);
    // For a look at the city: QZ_SCREENSHOT names a PPM file to write the last frame to.
    if (const char* path = std::getenv("QZ_SCREENSHOT")) {
        // The capture holds four bytes a pixel and the PPM three, so the fourth is skipped: 960 by
        // 640 is 2,457,600 bytes read and 1,843,200 written. The loop's bound keeps it from
        // reading past an incomplete last pixel.
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
        for (std::size_t i = 0; i + 3 < shot.rgba.size(); i += 4)
            out.write(reinterpret_cast<const char*>(&shot.rgba[i]), 3);
    }
    // The renderer draws through the window's SDL renderer, so the director gives it up before the
    // window goes out of scope. The screenshot belongs to it and must not be used after this.
    platform::Director::shared().setRenderer(nullptr);
}

// A phone build asks the development server's server list for patches before the game starts; it
// offers none, so the update ends with the packaged files alone.
TEST_F(RoadTest, AnAndroidRunAsksTheDevelopmentServerForPatchesAndGetsNone) {
    platform::setPlatformKind(platform::PlatformKind::Android);
    platform::UserDefault defaults(root / "data");
    platform::UserDefault::setShared(&defaults);
    // This test runs a single stage and not the whole entry, so it fills in the channel and the
    // update server itself.
    qz::ClientInfo::shared().copyFrom(
        Json{{"channelName", "test"},
             {"updateServer", "http://127.0.0.1:" + std::to_string(dev.httpPort()) + "/backstage/"}});
    int appRuns = 0;
    // Replaces the stage that would start the game with a counter; its first run is the sign that
    // the update has finished.
    qz::Entry::setStage(qz::Entry::kApp, [&] { ++appRuns; });
    qz::Entry::runStage(qz::Entry::kHotUpdate);
    ASSERT_TRUE(until([&] { return appRuns > 0; }));
    const auto lines = served();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "http GET /backstage/serverListServlet -> 200"), lines.end());
    EXPECT_EQ(qz::HotUpdate::current()->state(), qz::HotUpdate::State::Done);
    EXPECT_EQ(defaults.getStringForKey("version_paths", "?"), "");
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
    // The update is unloaded and the shared pointer cleared while defaults, a local of this test,
    // is still alive. The fixture's destructor runs only after it is gone.
    qz::HotUpdate::unload();
    platform::UserDefault::setShared(nullptr);
}

}  // namespace
