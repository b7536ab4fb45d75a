/*
 * Drives the application module through load, login, scene changes, platform events and restart on
 * a virtual clock, then checks the store and scene registries by themselves. The fixture puts its
 * own store, audio, alert and exit hook in the process-wide slots, and a test fills in the hooks
 * it needs before or after start(). A load asks for a scene change that happens on a later
 * director frame, so start() loads first and then steps the clock. Outcomes are read from the
 * console, the recorded alerts, the exit codes and the listener count. That state is shared by the
 * process, so teardown has to empty it; the two tests without the fixture clear their registries
 * themselves.
 */
#include "lib/App.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/Music.h"
#include "lib/RunningSkills.h"
#include "lib/SceneFactory.h"
#include "lib/StoreRegistry.h"
#include "platform/NativeAlert.h"
#include "platform/ProcessExit.h"
#include "platform/Scheduler.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "platform/touch/CustomEvents.h"
#include "platform/touch/EventDispatcher.h"
#include "sdk/Utils.h"
#include "support/ClientTest.h"

namespace {

namespace fs = std::filesystem;
using platform::Director;
using qz::App;
using qz::AppHooks;
using qz::Json;
using Log = std::vector<std::string>;

// The director on the virtual clock, a key-value store and silent audio of the test's own, every
// registry empty.
struct AppTest : testsupport::ClientTest {
    AppTest() {
        // The process id and the test name keep folders apart, so tests running in parallel do not
        // share stored values.
        folder = fs::temp_directory_path() / ("qz_app_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        store = std::make_unique<platform::UserDefault>(folder);
        platform::UserDefault::setShared(store.get());
        platform::AudioEngine::setShared(&audio);
        platform::NativeAlert::setShared(&alert);
        alert.setAnswer(std::nullopt);
        // The reset drops what an earlier test left in the shared director before it is tied to
        // this test's clock.
        Director::shared().reset();
        Director::shared().attachTo(clock);
        // display keeps a copy of the window facts, so it is loaded after the director has been
        // reset.
        qz::display::load();
        // setHook hands back the hook it replaces. The new one captures this, so the destructor
        // must put the old one back before the fixture is gone.
        previousExit = platform::ProcessExit::setHook([this](int code) { exits.push_back(code); });
        // Counted before any load, so a test can tell the application's listeners from those
        // already there.
        baseline = events().listenerCount();
    }
    ~AppTest() override {
        // Unloading comes first, while the store, the audio and the clock it was loaded with still
        // exist.
        App::unload();
        // Tests register lambdas that capture their locals by reference. Those locals end with the
        // test body, so no hook or maker may stay for the next test.
        AppHooks::clear();
        qz::StoreRegistry::clear();
        qz::SceneFactory::clear();
        qz::Entry::clearStages();
        for (auto name : qz::RunningSkills::kClasses) qz::RunningSkills::of(name).clear();
        qz::Utils::reset();
        qz::Config::current() = qz::Config{};
        platform::ProcessExit::setHook(std::move(previousExit));
        Director::shared().reset();
        // The shared pointers lead to members of this fixture and are cleared before those members
        // are destroyed.
        platform::NativeAlert::setShared(nullptr);
        platform::AudioEngine::setShared(nullptr);
        platform::UserDefault::setShared(nullptr);
        // The store is destroyed before the folder it was opened on is removed.
        store.reset();
        std::error_code ec;
        // The error_code form reports a failed removal without throwing; an exception leaving a
        // destructor would end the test process.
        fs::remove_all(folder, ec);
    }

    static platform::EventDispatcher& events() { return Director::shared().eventDispatcher(); }
    // Loads the application module and lets the scene change happen.
    App& start() {
        App::load();
        clock.advance(1.0 / 60);
        return qz::app();
    }

    fs::path folder;
    std::unique_ptr<platform::UserDefault> store;
    platform::SilentAudioEngine audio;
    platform::NativeAlert alert;
    platform::ProcessExit::Hook previousExit;
    // Exit codes in the order they were requested; recording them keeps the test process running.
    std::vector<int> exits;
    std::size_t baseline = 0;
};

TEST_F(AppTest, LoadPlaysTheLoginTrackAndOpensTheLoginPlaceholder) {
    // With this stored value the login track plays while enableEffect reads false.
    store->setStringForKey("Music", "1,0");
    App& app = start();
    EXPECT_EQ(audio.backgroundMusic(), qz::Music::kLoginTrack);
    EXPECT_FALSE(qz::Music::enableEffect);
    EXPECT_FALSE(Director::shared().isDisplayStats());
    // No LoginScene is registered here, so the start falls back to a placeholder, which still
    // counts as a running scene.
    EXPECT_TRUE(console.contains("the login screens are not built yet"));
    ASSERT_NE(Director::shared().getRunningScene(), nullptr);
    EXPECT_EQ(app.loading_count, 0);
    EXPECT_EQ(app.installedListeners(), 3);
    EXPECT_EQ(events().listenerCount(), baseline + 3);

    // A second load while loaded changes nothing.
    App::load();
    EXPECT_EQ(&qz::app(), &app);
    EXPECT_EQ(events().listenerCount(), baseline + 3);
}

TEST_F(AppTest, DebugShowsTheFrameStatistics) {
    // Set before start(), since the load applies it to the director. Teardown assigns a fresh
    // Config.
    qz::config().DEBUG = true;
    start();
    EXPECT_TRUE(Director::shared().isDisplayStats());
}

TEST_F(AppTest, LoginSceneComesFromTheSceneFactory) {
    auto login = platform::Scene::create();
    // The maker returns one scene made beforehand, so comparing pointers proves that this scene is
    // the one running.
    qz::SceneFactory::registerScene("LoginScene", [&](const Json&) { return login; });
    start();
    EXPECT_EQ(Director::shared().getRunningScene(), login.get());
    EXPECT_FALSE(console.contains("not built yet"));
}

TEST_F(AppTest, ServerListIsAskedForFirstWhenTheAccountHasNone) {
    struct Case {
        const char* name;
        Json serverList;  // null: the record has none
        // What the hook passes to done; nullopt marks the case in which the hook must not be
        // called.
        std::optional<bool> reply;
        // Whether the load gets as far as the login placeholder.
        bool runs;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"already there", Json::array({"s1"}), std::nullopt, true, false},
        {"asked, ok", nullptr, true, true, true},
        {"asked, failed", nullptr, false, false, true},
        {"false counts as none", false, false, false, true},
    };
    for (const Case& c : cases) {
        auto user = std::make_shared<qz::Record>();
        // A JSON false is not null, so the last case does store it, and the load must still ask
        // for the list.
        if (!c.serverList.is_null()) user->set("serverList", c.serverList);
        int asked = 0;
        AppHooks::shared().user = [user] { return user; };
        // The hook answers before it returns, so the result is known when load() comes back and no
        // clock step is needed.
        AppHooks::shared().loadServerList = [&](std::function<void(bool)> done) {
            ++asked;
            done(*c.reply);
        };
        // The alert keeps its record across the cases, so each case compares with the count before
        // its own load.
        const std::size_t alerts = alert.shown().size();
        console.clear();
        App::load();
        EXPECT_EQ(qz::app().user(), user) << c.name;
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(console.contains("placeholder"), c.runs) << c.name;
        // Comparing the optional with false matches a given false but not nullopt, so the case
        // that never asks takes the else branch.
        if (c.reply == false) {
            ASSERT_EQ(alert.shown().size(), alerts + 1) << c.name;
            EXPECT_EQ(alert.shown().back().title, "错误");
            EXPECT_EQ(alert.shown().back().message, "连接服务器失败");
            EXPECT_EQ(alert.shown().back().buttons, (std::vector<std::string>{"好"}));
        } else {
            EXPECT_EQ(alert.shown().size(), alerts) << c.name;
        }
        // A load while loaded does nothing, so without this the next case would test the previous
        // application.
        App::unload();
    }
}

TEST_F(AppTest, SpinnerCountNeverGoesBelowZero) {
    Log spinner;
    AppHooks::shared().loadingShow = [&] { spinner.push_back("show"); };
    AppHooks::shared().loadingHide = [&] { spinner.push_back("hide"); };
    App& app = start();
    app.showLoading();
    // The count goes 1, 2, then 1 after the first hide. The hide hook runs when the count reaches
    // 0, so the log still holds two shows.
    app.showLoading();
    app.hideLoading();
    EXPECT_EQ(app.loading_count, 1);
    EXPECT_EQ(spinner, (Log{"show", "show"}));  // still shown
    app.hideLoading();
    EXPECT_EQ(app.loading_count, 0);
    EXPECT_EQ(spinner.back(), "hide");
    // One hide too many leaves the count at 0. Had it gone to -1, the next show would give 0
    // instead of 1.
    app.hideLoading();
    EXPECT_EQ(app.loading_count, 0);
    app.showLoading();
    EXPECT_EQ(app.loading_count, 1);

    // run sets the count to 0 and leaves the spinner alone.
    spinner.clear();
    app.run();
    EXPECT_EQ(app.loading_count, 0);
    EXPECT_TRUE(spinner.empty());
}

// Without hooks the count still rises, and the toast's text goes to the console in place of the
// widget.
TEST_F(AppTest, SpinnerAndToastWithoutTheirWidgetsAreLogged) {
    App& app = start();
    app.showLoading();
    app.showMsg("背包已满");
    EXPECT_EQ(app.loading_count, 1);
    EXPECT_TRUE(console.contains("the spinner (Loading) is not available yet"));
    EXPECT_TRUE(console.contains("the toast (Tipsbox) is not available yet: 背包已满"));

    std::string shown;
    // Installed after the start and still used, so the hook is looked up when the message is
    // shown.
    AppHooks::shared().tipsboxShow = [&](const std::string& text) { shown = text; };
    app.showMsg("ok");
    EXPECT_EQ(shown, "ok");
}

TEST_F(AppTest, BadgeOnTheNodeIsAddedOnceAndRemoved) {
    App& app = start();
    auto node = platform::Node::create();
    node->setContentSize({100, 40});
    app.showNotation(node);
    // The badge is found by its name "notation", so the second call neither adds another nor
    // applies the new corner.
    app.showNotation(node, qz::display::BOTTOM_LEFT);  // already there: not moved
    ASSERT_EQ(node->getChildrenCount(), 1u);
    auto badge = node->getChildByName("notation");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getPosition(), platform::Vec2(100, 40));  // top right
    EXPECT_EQ(badge->getAnchorPoint(), platform::Vec2(0.5, 0.5));
    app.hideNotation(node);
    EXPECT_EQ(node->getChildrenCount(), 0u);

    // Two anchor types: the point of the first, the badge anchored at the second.
    app.showNotation(node, qz::NotationAnchor(qz::display::CENTER_RIGHT, qz::display::LEFT_TOP));
    badge = node->getChildByName("notation");
    EXPECT_EQ(badge->getPosition(), platform::Vec2(100, 20));
    EXPECT_EQ(badge->getAnchorPoint(), platform::Vec2(0, 1));
    app.hideNotation(node);

    // A point: fractions of the box.
    app.showNotation(node, platform::Vec2(0.25, 0.5));
    // 0.25 of the width 100 is 25, and 0.5 of the height 40 is 20.
    EXPECT_EQ(node->getChildByName("notation")->getPosition(), platform::Vec2(25, 20));
}

TEST_F(AppTest, BadgeBesideTheNodeGoesOnItsParent) {
    App& app = start();
    auto parent = platform::Node::create();
    auto a = platform::Node::create();
    auto b = platform::Node::create();
    for (const auto& n : {a, b}) {
        n->setContentSize({50, 20});
        // With the anchor at (0, 0) a node's position is the lower left corner of its box, which
        // keeps the expected corner a plain sum.
        n->setAnchorPoint({0, 0});
        parent->addChild(n);
    }
    a->setPosition(10, 30);
    app.showNotation(a, qz::display::TOP_RIGHT, true);
    // The repeated call finds the badge of this node on the parent and adds none.
    app.showNotation(a, qz::display::TOP_RIGHT, true);
    app.setNotationOf(b, std::nullopt, qz::display::TOP_RIGHT, true);  // no flag: shown
    // Badges of siblings hang on the same parent, so each needs a name derived from its node.
    EXPECT_NE(App::notationName(*a), App::notationName(*b));
    // Two nodes and one badge for each make four children.
    EXPECT_EQ(parent->getChildrenCount(), 4u);
    const auto badge = parent->getChildByName(App::notationName(*a));
    ASSERT_NE(badge, nullptr);
    // Position (10, 30) plus the size (50, 20) gives the top right corner (60, 50).
    EXPECT_EQ(badge->getPosition(), platform::Vec2(60, 50));  // the box's corner, in the parent

    app.hideNotation(a);
    EXPECT_EQ(parent->getChildByName(App::notationName(*a)), nullptr);
    EXPECT_NE(parent->getChildByName(App::notationName(*b)), nullptr);
    // A false flag takes the badge away, which leaves the two nodes alone on the parent.
    app.setNotationOf(b, false, qz::display::TOP_RIGHT, true);
    EXPECT_EQ(parent->getChildrenCount(), 2u);

    // Beside a node without a parent is a programming error.
    EXPECT_THROW(app.showNotation(platform::Node::create(), qz::display::TOP_RIGHT, true), qz::Error);
}

TEST_F(AppTest, CloudEffectIsMadeOncePerLoad) {
    Log made;
    // Installed before the start; it logs each making, so a second one would show up in the list.
    AppHooks::shared().newSkeleton = [&](const std::string& name, const std::string& folder) {
        made.push_back(folder + "/" + name);
        return platform::Node::create();
    };
    App& app = start();
    const auto cloud = app.getCloudEffect();
    // The second call returns the kept effect, and the log below holds a single entry.
    EXPECT_EQ(app.getCloudEffect(), cloud);
    EXPECT_EQ(made, (Log{"res/vfx/Cloud_Effect"}));
    EXPECT_EQ(cloud->getContentSize(), qz::display::size());
    const auto anim = cloud->getChildByName("anim");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->getPosition(), platform::Vec2(qz::display::cx(), qz::display::cy()));

    App::unload();
    // Unloading drops the kept effect, so the next load makes a new one.
    EXPECT_NE(start().getCloudEffect(), cloud);
}

TEST_F(AppTest, PlatformEventsReachTheBus) {
    App& app = start();
    Log got;
    app.bind(App::kEnterBackgroundEvent, [&] { got.push_back("bg"); });
    app.bind(App::kEnterForegroundEvent, [&] { got.push_back("fg"); });
    events().dispatchCustomEvent(platform::kEventComeToBackground);
    events().dispatchCustomEvent(platform::kEventComeToForeground);
    EXPECT_EQ(got, (Log{"bg", "fg"}));
    EXPECT_TRUE(console.contains("onEnterBackground"));
    EXPECT_TRUE(console.contains("onEnterForeground"));

    // A different key event must not end the application; the back key below does.
    events().dispatchCustomEvent("event_key_menu");
    EXPECT_TRUE(exits.empty());
    events().dispatchCustomEvent(platform::kEventKeyBack);  // the channel bridge's exit
    // The code lands in the fixture's list through the exit hook, so the test can go on and exit a
    // second time.
    EXPECT_EQ(exits, (std::vector<int>{0}));
    app.exit();
    EXPECT_EQ(exits, (std::vector<int>{0, 0}));
    EXPECT_TRUE(Director::shared().hasPendingScene());  // the director ends at the next frame
}

TEST_F(AppTest, EnterSceneMakesTheSceneByName) {
    App& app = start();
    Json got;
    auto main = platform::Scene::create();
    qz::SceneFactory::registerScene("MainScene", [&](const Json& params) {
        got = params;
        return main;
    });
    // The parameters reach the maker unchanged. The new scene runs after the frame stepped below.
    app.enterScene("MainScene", {{"from", "login"}});
    clock.advance(1.0 / 60);
    EXPECT_EQ(Director::shared().getRunningScene(), main.get());
    EXPECT_EQ(got, (Json{{"from", "login"}}));
    // An unregistered name throws from the call itself, without waiting for a frame.
    EXPECT_THROW(app.enterScene("NoScene"), qz::Error);
}

TEST_F(AppTest, ResetWithNothingRegisteredStillRestarts) {
    App& app = start();
    app.reset();
    EXPECT_TRUE(console.contains("SocketController is not available yet"));
    // The restart is finished on the clock, not inside reset(). Afterwards no application is
    // current and its listeners are gone.
    clock.advance(0.25);
    EXPECT_TRUE(console.contains("start-up stops before update.main"));
    EXPECT_EQ(App::current(), nullptr);
    EXPECT_EQ(events().listenerCount(), baseline);
}

TEST(StoreRegistry, DestroysInTheFixedOrderAndSkipsTheUnregistered) {
    Log order;
    // Registered out of order on purpose: the expected list follows the registry's fixed order,
    // not the order of registration.
    for (const char* name : {"TreasureModels", "GuardModels", "ArenaModels", "RoleModels"}) {
        qz::StoreRegistry::registerStore(name, [&order, name] { order.push_back(name); });
    }
    // A second registration under the same name replaces the first, so the store is emptied once,
    // by the new function.
    qz::StoreRegistry::registerStore("GuardModels", [&order] { order.push_back("GuardModels again"); });
    const auto emptied = qz::StoreRegistry::destroyAll();
    EXPECT_EQ(order, (Log{"ArenaModels", "GuardModels again", "RoleModels", "TreasureModels"}));
    // destroyAll returns the names of the stores it emptied, in the order it ran them.
    EXPECT_EQ(emptied, (Log{"ArenaModels", "GuardModels", "RoleModels", "TreasureModels"}));

    // Stores the restart must keep cannot be registered by mistake.
    for (const char* name : {"DestinyModels", "UserModels", "FightUnitModels", ""}) {
        EXPECT_THROW(qz::StoreRegistry::registerStore(name, [] {}), qz::Error) << name;
    }
    EXPECT_THROW(qz::StoreRegistry::registerStore("ChatModels", nullptr), qz::Error);
    qz::StoreRegistry::unregisterStore("ArenaModels");
    EXPECT_FALSE(qz::StoreRegistry::isRegistered("ArenaModels"));
    // No fixture tears this test down, and the stored lambdas refer to the local order, so the
    // registry is emptied here.
    qz::StoreRegistry::clear();
    EXPECT_TRUE(qz::StoreRegistry::destroyAll().empty());
}

TEST(SceneFactory, UnknownOrEmptyScenesAreErrorsNamingThem) {
    // A maker that returns an empty pointer is reported as an error, so callers of make do not
    // receive a null scene.
    qz::SceneFactory::registerScene("RoleScene", [](const Json&) { return platform::ScenePtr(); });
    try {
        qz::SceneFactory::make("RoleScene");
        FAIL() << "a maker that made nothing";
    } catch (const qz::Error& e) {
        // The message has to carry "scenes." and the name, which tells the reader which scene
        // could not be made.
        EXPECT_NE(std::string(e.what()).find("scenes.RoleScene"), std::string::npos);
    }
    try {
        qz::SceneFactory::make("Nowhere");
        FAIL() << "an unknown scene";
    } catch (const qz::Error& e) {
        EXPECT_NE(std::string(e.what()).find("scenes.Nowhere"), std::string::npos);
    }
    qz::SceneFactory::clear();
    EXPECT_FALSE(qz::SceneFactory::has("RoleScene"));
}

}  // namespace
