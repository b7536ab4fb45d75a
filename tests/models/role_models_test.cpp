/*
 * Tests the role model on a virtual clock, with a session that keeps requests until a test answers
 * them, so replies and seconds happen exactly when a test says. The environment writes small
 * tables once for the process, while the fixture replaces the shared platform services for each
 * test and removes them afterwards. A role goes from a refresh of the store through enterGame and
 * its reply to a current role, whose timers then change the stored record each second.
 * Expectations mostly fetch the current role anew, since it is the stored values that matter.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/StoreRegistry.h"
#include "data/GameConfig.h"
#include "models/RoleModels.h"
#include "platform/FileUtils.h"
#include "platform/NativeAlert.h"
#include "platform/PlatformKind.h"
#include "platform/RecordingNativeBridge.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "sdk/Utils.h"
#include "support/ClientTest.h"
#include "support/RecordingSession.h"

namespace {

namespace fs = std::filesystem;
using qz::App;
using qz::Json;
using qz::RoleModels;

// A bare model for the account. Its store name and fields are given in the fixture, and the role's
// report to the channel takes the server's id and name from it.
class Account : public qz::Model<Account> {};

// Energy and stamina recover at different rates so that the two are seen to tick apart.
constexpr int kEnergyRecover = 3;
// Both rates must equal the values of rows 3 and 4 in the system table below, since the expected
// times are computed from these constants and the timers run on the table.
constexpr int kPhysicalRecover = 4;

// The tables of this program, in a folder of its own in front of the search path. Tables are read
// once per process, so every test sees these.
struct Tables : ::testing::Environment {
    // The process id in the folder's name keeps test programs running at the same time out of each
    // other's tables.
    void SetUp() override {
        root = fs::temp_directory_path() / ("qz_role_models_" + std::to_string(::getpid()));
        fs::create_directories(root / "res/data");
        // One maximum is written as text and the others as numbers, so that both forms pass
        // through the reader.
        write("system.json", R"({
            "1": {"id": 1, "paramKey": "SYS_ROLE_ENERGY_MAX", "value": 30},
            "2": {"id": 2, "paramKey": "SYS_ROLE_PHYSICAL_MAX", "value": "20"},
            "3": {"id": 3, "paramKey": "SYS_ROLE_ENERGY_RECOVER", "value": 3},
            "4": {"id": 4, "paramKey": "SYS_ROLE_PHISICAL_RECOVER", "value": 4}
        })");
        write("points.json", "{}");
        write("mercenary.json", R"({
            "180101": {"id": 180101, "name": "赵云", "icon_head": "heads/head_180101"},
            "180102": {"id": 180102, "name": "小乔", "icon_head": "heads/head_180102"}
        })");
        // Three first names with three given names for each sex make 3 x 6 = 18 full names, the
        // number that the preset name test expects to see.
        write("name.json", R"({
            "1": {"id": 1, "first": "赵", "man": "子龙", "women": "婉儿"},
            "2": {"id": 2, "first": "司马", "man": "长风", "women": "如烟"},
            "3": {"id": 3, "first": "欧阳", "man": "破军", "women": "语蝶"}
        })");
        // The exp of a row is the running total at which that level ends, not the amount gained
        // within it. Level 2 therefore runs from 100 to 300.
        write("role.json", R"({
            "1": {"id": 1, "lv": 1, "exp": 100},
            "2": {"id": 2, "lv": 2, "exp": 300},
            "3": {"id": 3, "lv": 3, "exp": 700}
        })");
        previous = platform::FileUtils::shared().getSearchPaths();
        // The old paths are saved before this line changes them. The folder goes in front, so its
        // tables win over others of the same name.
        platform::FileUtils::shared().addSearchPath(root.string(), true);
    }
    void TearDown() override {
        platform::FileUtils::shared().setSearchPaths(previous);
        // With an error code the removal reports failure instead of throwing, so a folder that
        // cannot be deleted does not fail the run.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything reads it. The folder must exist already, because opening a stream does not
    // create one.
    void write(const std::string& name, const std::string& text) { std::ofstream(root / "res/data" / name) << text; }

    fs::path root;
    std::vector<std::string> previous;
};
// Registered while statics are initialised, before the tests run. The test framework owns the
// object and deletes it, so it must not be freed here.
const auto* const tables = ::testing::AddGlobalTestEnvironment(new Tables);

// The application object on the virtual clock (for the app bus and the account), the role store
// set up, a session on the application object that keeps the requests for the test to answer, and
// the Android SDK bridge recording what the role reports.
struct RoleTest : testsupport::ClientTest {
    RoleTest() {
        // The process id and the test's name together give each test a folder of its own, so saved
        // defaults do not pass from one test to another.
        folder = fs::temp_directory_path() / ("qz_role_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        defaults = std::make_unique<platform::UserDefault>(folder);
        // The shared services are handed over as plain pointers to members of this fixture. The
        // fixture keeps ownership, and the destructor has to withdraw them before the members go.
        platform::UserDefault::setShared(defaults.get());
        platform::AudioEngine::setShared(&audio);
        platform::NativeAlert::setShared(&alert);
        platform::NativeBridge::setShared(&bridge);
        platform::setPlatformKind(platform::PlatformKind::Android);
        qz::Utils::reset();
        platform::Director::shared().reset();
        // From here the director follows the virtual clock, so time passes for it only when a test
        // advances the clock.
        platform::Director::shared().attachTo(clock);

        Account::setup("UserModels", {"server_id", "server_name"});
        // The run of spaces in the server's name is deliberate test data: the channel report is
        // expected to carry the name unchanged.
        account = Account::create({{"id", "me"}, {"server_id", 7}, {"server_name", "07区    青龙"}});
        // The hook captures this fixture, so it must be cleared before the fixture is gone.
        qz::AppHooks::shared().user = [this] { return qz::RecordPtr(account); };
        App::load();
        clock.advance(1.0 / 60);

        qz::GameConfig::shared().load();
        RoleModels::setup();
        // Requests sent by the models end in the recording session from now on. The application
        // holds only a pointer to it.
        app().socket = &session;
        app().bind("shop_attention", [this] { ++shopAttention; });
        app().bind("onShopTimeChange", [this] { ++shopTimeChange; });
    }
    ~RoleTest() override {
        // The roles go while the application still exists, because destroying them also ends the
        // current role and its timers.
        RoleModels::destroyAll();
        RoleModels::hooks() = {};
        // The application object outlives this line but the session must not be reached through it
        // any more. There may be no current application, hence the check.
        if (const auto current = App::current()) current->socket = nullptr;
        App::unload();
        qz::AppHooks::clear();
        qz::StoreRegistry::clear();
        qz::GameConfig::shared().reset();
        qz::Utils::reset();
        platform::resetPlatformKind();
        platform::NativeBridge::setShared(nullptr);
        platform::Director::shared().reset();
        platform::NativeAlert::setShared(nullptr);
        platform::AudioEngine::setShared(nullptr);
        platform::UserDefault::setShared(nullptr);
        // The defaults are closed after they stop being shared and before their folder is deleted.
        defaults.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    static App& app() { return qz::app(); }

    // Answers the oldest request: with the reply record, or with an error code.
    testsupport::RecordingSession::Sent answer(const Json& reply, const Json& error = false) {
        return session.answer(reply, error);
    }

    // The defaults keep the countdowns out of the way: -1 stops the online one, and 60000
    // milliseconds is longer than any test here runs. The online countdown is in seconds, the two
    // shop ones in milliseconds. Fields passed in replace the defaults or add to them.
    static Json roleData(Json fields = Json::object()) {
        Json role = {{"id", 1001},
                     {"name", "赵子龙"},
                     {"level", 3},
                     {"avatar", 0},
                     {"coin", 500},
                     {"power", 10},
                     {"physical", 5},
                     {"baseMercenaryRoleId", 180101},
                     {"exp", 450},
                     {"surplusTime", -1},
                     {"eliteSurplusTime", 60000},
                     {"godSurplusTime", 60000}};
        for (auto& [key, value] : fields.items()) role[key] = value;
        return role;
    }

    // A role stored and entered into the game, its timers just started.
    RoleModels::Ptr enter(Json fields = Json::object()) {
        // Clearing the store leaves this role as its only one, so first() is certain to find it.
        // The reply is given at once and carries no role fields, so the role enters with exactly
        // the values passed in.
        RoleModels::refresh(Json::array({roleData(fields)}), {{"clear", true}});
        RoleModels::first()->enterGame();
        answer({{"message", 1}});
        return RoleModels::curRole();
    }

    // Whole seconds of the wall clock, in frames of a quarter second.
    void seconds(int n) { clock.advance(n, 0.25); }

    static double num(const RoleModels::Ptr& role, const char* name) { return role->field(name).get<double>(); }

    fs::path folder;
    std::unique_ptr<platform::UserDefault> defaults;
    platform::SilentAudioEngine audio;
    platform::NativeAlert alert;
    platform::RecordingNativeBridge bridge;
    std::shared_ptr<Account> account;
    testsupport::RecordingSession session;
    int shopAttention = 0;
    int shopTimeChange = 0;
};

TEST_F(RoleTest, RecordFromDataTakesItsDefaults) {
    // The two countdowns in the data, 99 and 1, are ignored: a new record starts a full interval
    // away from its next point.
    const auto made = RoleModels::make({{"id", 1}, {"power_next_time", 99}, {"physical_next_time", 1}});
    EXPECT_EQ(made->field("max_power"), 30);
    EXPECT_EQ(made->field("max_physical"), 20);  // the table held a text
    EXPECT_EQ(made->field("power_next_time"), kEnergyRecover);
    EXPECT_EQ(made->field("physical_next_time"), kPhysicalRecover);
    for (const char* name : {"exp", "power", "physical", "reiki", "hunyu", "prestige", "animalCoin", "rookieId"})
        EXPECT_EQ(made->field(name), 0) << name;
    // Without a leader id there is nothing to copy an icon from, so the field stays absent.
    EXPECT_FALSE(made->lookup("icon_head"));

    // Maxima the data gives stay; the wire's maxPower and maxPhysical are other names and change nothing.
    const auto given = RoleModels::make(
        {{"max_power", 50}, {"maxPower", 80}, {"maxPhysical", 90}, {"power", 7}, {"baseMercenaryRoleId", 180102}});
    EXPECT_EQ(given->field("max_power"), 50);
    EXPECT_EQ(given->field("max_physical"), 20);
    EXPECT_EQ(given->field("power"), 7);
    EXPECT_EQ(given->field("icon_head"), "heads/head_180102");

    // Loading a new leader later copies its head icon; an id the table lacks leaves the icon alone.
    given->load({{"baseMercenaryRoleId", 180101}});
    EXPECT_EQ(given->field("icon_head"), "heads/head_180101");
    given->load({{"baseMercenaryRoleId", 999}});
    EXPECT_EQ(given->field("icon_head"), "heads/head_180101");
}

TEST_F(RoleTest, EveryLoadPathCopiesTheNewLeadersHeadIcon) {
    // Each path takes a view of the stored role 1001 (leader 180101) to leader 180102 and hands back
    // what then reads the role.
    using Path = std::function<qz::RecordPtr(const RoleModels::Ptr& view)>;
    const Json leader = {{"baseMercenaryRoleId", 180102}};
    // The paths share one signature so that one loop can run them. The class-level update ignores
    // the view and finds the role by its id, and each returns the record whose icon is then
    // checked.
    const std::vector<std::pair<const char*, Path>> paths = {
        {"load",
         [&](const RoleModels::Ptr& view) {
             view->load(leader);
             return qz::RecordPtr(view);
         }},
        {"updateAttributes", [&](const RoleModels::Ptr& view) { return view->updateAttributes(leader); }},
        {"class-level update", [&](const RoleModels::Ptr&) { return qz::RecordPtr(RoleModels::update(1001, leader)); }},
        {"update step of save",
         [&](const RoleModels::Ptr& view) {
             view->set("baseMercenaryRoleId", 180102);  // a plain write: only the store's load sees it
             return view->save();
         }},
    };
    for (const auto& [name, path] : paths) {
        // Every round starts from the first leader again, and the next line proves it. Otherwise
        // the icon left by the previous path would let a broken one pass.
        RoleModels::refresh(Json::array({roleData()}), {{"clear", true}});
        ASSERT_EQ(RoleModels::find(1001)->field("icon_head"), "heads/head_180101") << name;
        const qz::RecordPtr after = path(RoleModels::find(1001));
        EXPECT_EQ(after->field("icon_head"), "heads/head_180102") << name;
    }
}

TEST_F(RoleTest, LoadRefillsTheStoreFromTheRoleList) {
    // Role 5 is there to be lost: its absence after the load shows that the list replaces the
    // store instead of adding to it. The handler is bound afterwards, so this refresh is not
    // counted.
    RoleModels::refresh(Json::array({roleData({{"id", 5}})}));
    int refreshes = 0;
    RoleModels::store()->bind("refresh", [&] { ++refreshes; });

    RoleModels::load();
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent.front().service, "ROLE.getUserRole");
    EXPECT_EQ(session.sent.front().args, Json::object());
    answer({{"message", 1}, {"roleList", Json::array({roleData({{"id", 1}}), roleData({{"id", 2}})})}});
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(RoleModels::count(), 2u);
    EXPECT_FALSE(RoleModels::exists(5));

    RoleModels::load();
    answer(Json::object(), 7);  // an error changes nothing
    EXPECT_EQ(RoleModels::count(), 2u);
    EXPECT_EQ(refreshes, 1);

    RoleModels::load();
    answer({{"message", 1}});  // no role list: an empty store
    EXPECT_EQ(RoleModels::count(), 0u);
    // A successful reply raises "refresh" even when it leaves the store empty. The refused load
    // before it raised none, so the count goes from 1 to 2.
    EXPECT_EQ(refreshes, 2);
}

TEST_F(RoleTest, CreateRoleStoresTheNewRoleAndRaisesCreateRole) {
    std::vector<qz::RecordPtr> created;
    RoleModels::store()->bind("create_role", [&](const qz::Args& args) {
        created.push_back(qz::arg<qz::RecordPtr>(args, 0, "create_role"));
    });

    RoleModels::createRole("如烟", 1);
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent.front().service, "ROLE.createUserRole");
    EXPECT_EQ(session.sent.front().args, Json({{"name", "如烟"}, {"avatar", 1}}));
    // The new role comes as a list of one. It lacks the maxima, which the store fills in from the
    // table, as the check for 30 shows.
    answer({{"message", 1}, {"role", Json::array({{{"id", 77}, {"name", "如烟"}, {"avatar", 1}}})}});

    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->field("avatar"), 1);
    EXPECT_EQ(created[0]->field("max_power"), 30);
    ASSERT_NE(RoleModels::first(), nullptr);  // the loading screen enters the first of the store
    EXPECT_EQ(RoleModels::first()->id(), 77);

    // Two replies that create nothing, an error and an empty list. Neither may raise the event or
    // leave a record behind.
    RoleModels::createRole("重名", 0);
    answer(Json::object(), 12);
    RoleModels::createRole("空", 0);
    answer({{"message", 1}, {"role", Json::array()}});
    EXPECT_EQ(created.size(), 1u);
    EXPECT_EQ(RoleModels::count(), 1u);
}

TEST_F(RoleTest, EnterGameMakesTheCurrentRoleAndReportsItToTheChannel) {
    RoleModels::refresh(Json::array({roleData()}));
    // A stored role is not yet the current one; that takes an accepted entry.
    EXPECT_EQ(RoleModels::curRole(), nullptr);
    EXPECT_FALSE(app().hasLoginedRole());
    const auto role = RoleModels::first();
    int entered = 0;
    role->bind("roleEnterGame", [&] { ++entered; });

    role->enterGame();
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent.front().service, "ROLE.roleEnterGame");
    EXPECT_EQ(session.sent.front().args, Json({{"roleId", 1001}, {"no_loading", true}}));
    answer(Json::object(), 3);  // refused: nothing happens
    EXPECT_FALSE(RoleModels::hasLoginedRole());
    EXPECT_FALSE(RoleModels::timersRunning());
    EXPECT_TRUE(bridge.callsOf("submitExtendData").empty());

    role->enterGame();
    // The reply carries fields of the role itself. They differ from the stored level 3, coin 500
    // and leader 180101, so the checks below can tell whether they were saved.
    answer({{"message", 1}, {"id", 1001}, {"level", 4}, {"coin", 900}, {"baseMercenaryRoleId", 180102}});
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(app().hasLoginedRole());
    EXPECT_TRUE(RoleModels::timersRunning());
    // The application knows the role only as a general record, so it is cast back to the role
    // type, and null would mean that it is another kind.
    const auto current = RoleModels::cast(app().curRole());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->field("level"), 4);  // saved into the store
    EXPECT_EQ(current->field("coin"), 900);
    EXPECT_EQ(current->field("icon_head"), "heads/head_180102");

    const auto calls = bridge.callsOf("submitExtendData");
    // One report for two attempts, as the refused entry sent none.
    ASSERT_EQ(calls.size(), 1u);
    // The bridge receives one JSON text in which numbers are texts too. The level reads "4", which
    // shows that the report is made after the reply is saved.
    const Json reported = Json::parse(std::get<std::string>(calls[0].arguments.at(0)));
    EXPECT_EQ(reported, Json({{"roleId", "1001"},
                              {"roleName", "赵子龙"},
                              {"roleLevel", "4"},
                              {"serverId", "7"},
                              {"serverName", "07区    青龙"}}));
}

TEST_F(RoleTest, OpenRoleUITakesTheReply) {
    const auto role = enter();
    int opened = 0;
    role->bind("open_roleui", [&] { ++opened; });
    role->openRoleUI();
    // The entry request has been answered and is off the list, so the one left is the new one.
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent.front().service, "ROLE.openRoleUI");
    answer(Json::object(), 9);
    // A refused request must not open the screen. The second attempt, answered with data, raises
    // the event once and saves the fields.
    EXPECT_EQ(opened, 0);
    role->openRoleUI();
    answer({{"message", 1}, {"prestige", 66}, {"baseMercenaryRoleId", 180102}});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(RoleModels::curRole()->field("prestige"), 66);
    EXPECT_EQ(RoleModels::curRole()->field("icon_head"), "heads/head_180102");
}

TEST_F(RoleTest, StaminaRegeneratesWhileEnergyIsFull) {
    const auto role = enter({{"power", 30}, {"physical", 5}});
    // One second short of the interval: no point yet, and 4 - 3 = 1 second left to wait.
    seconds(kPhysicalRecover - 1);
    EXPECT_EQ(num(RoleModels::curRole(), "physical"), 5);
    EXPECT_EQ(num(RoleModels::curRole(), "physical_next_time"), 1);
    seconds(1);
    EXPECT_EQ(num(RoleModels::curRole(), "physical"), 6);
    EXPECT_EQ(num(RoleModels::curRole(), "physical_next_time"), kPhysicalRecover);

    // Energy at its maximum: its countdown keeps cycling, no point is added.
    seconds(kEnergyRecover * kPhysicalRecover - kPhysicalRecover);
    EXPECT_EQ(num(RoleModels::curRole(), "power"), 30);
    // Twelve seconds have passed since the entry, which is three stamina intervals: 5 + 3 = 8.
    EXPECT_EQ(num(RoleModels::curRole(), "physical"), 8);
    // The same twelve seconds are four energy intervals, so the countdown has just started again.
    EXPECT_EQ(num(RoleModels::curRole(), "power_next_time"), kEnergyRecover);

    // Stamina stops at its maximum too; energy below its own climbs again.
    role->updateAttributes({{"physical", 20}, {"power", 28}});
    seconds(kEnergyRecover * kPhysicalRecover);
    EXPECT_EQ(num(RoleModels::curRole(), "physical"), 20);
    // Twelve seconds would be worth four points of energy, 28 + 4 = 32, but the maximum of 30
    // stops it after two.
    EXPECT_EQ(num(RoleModels::curRole(), "power"), 30);
}

TEST_F(RoleTest, ServerUpdatesBetweenTicksSurviveTheTimerSave) {
    enter({{"power", 10}});
    seconds(1);

    // A reply written through a view of the current role.
    const auto view = RoleModels::curRole();
    // The write falls between two ticks. A timer that kept its own copy of the role would put 10
    // back at the next one.
    view->set("power", 25);
    view->save();
    seconds(1);
    EXPECT_EQ(num(RoleModels::curRole(), "power"), 25);
    // Saving the energy did not restart its countdown: two seconds have gone, so 3 - 2 = 1 is
    // left.
    EXPECT_EQ(num(RoleModels::curRole(), "power_next_time"), kEnergyRecover - 2);

    // The role list refreshed while in the game: the stored record is replaced, and the timers
    // must not write the old record's values over the new one.
    RoleModels::refresh(Json::array({roleData({{"power", 3}, {"coin", 1234}})}), {{"clear", true}});
    seconds(1);
    const auto now = RoleModels::curRole();
    EXPECT_EQ(num(now, "power"), 3);
    EXPECT_EQ(num(now, "coin"), 1234);
    EXPECT_EQ(num(now, "power_next_time"), kEnergyRecover - 1);  // the new record began a full interval away
    EXPECT_TRUE(errors.empty());
}

TEST_F(RoleTest, CountdownsReachZeroAndRaiseTheAttentionEvents) {
    // The three countdowns start at different distances from zero, so each second below changes
    // the state of a different one.
    const auto role = enter({{"eliteSurplusTime", 1500}, {"godSurplusTime", 5000}, {"surplusTime", 2}});
    int award = 0;
    role->bind("award_attention", [&] { ++award; });

    seconds(1);
    EXPECT_EQ(num(RoleModels::curRole(), "eliteSurplusTime"), 500);
    EXPECT_EQ(num(RoleModels::curRole(), "godSurplusTime"), 4000);
    EXPECT_EQ(num(RoleModels::curRole(), "surplusTime"), 1);
    EXPECT_EQ(shopAttention, 0);
    seconds(1);
    // 500 milliseconds were left and a tick takes 1000; the value stops at 0 and does not become
    // -500.
    EXPECT_EQ(num(RoleModels::curRole(), "eliteSurplusTime"), 0);
    EXPECT_EQ(num(RoleModels::curRole(), "surplusTime"), 0);
    EXPECT_EQ(shopAttention, 1);
    // The online countdown reaches 0 in this second without raising its event. That comes with the
    // next tick, which finds it at 0.
    EXPECT_EQ(award, 0);
    seconds(3);  // the shop's attention every second from then on; the award's as soon as 0 is passed
    EXPECT_EQ(num(RoleModels::curRole(), "eliteSurplusTime"), 0);
    EXPECT_EQ(num(RoleModels::curRole(), "godSurplusTime"), 0);
    EXPECT_EQ(num(RoleModels::curRole(), "surplusTime"), 0);
    // One from before plus one for each of the three seconds. In the last second both shop
    // countdowns are at 0, yet the event is raised once, not twice.
    EXPECT_EQ(shopAttention, 4);
    EXPECT_EQ(award, 3);

    // A negative online countdown is left alone.
    role->setSurplusTime(-1);
    seconds(2);
    EXPECT_EQ(num(RoleModels::curRole(), "surplusTime"), -1);
    EXPECT_EQ(award, 3);
}

TEST_F(RoleTest, SetSurplusTimeZeroRaisesTheAwardAttentionNextTick) {
    const auto role = enter({{"surplusTime", 100}});
    int changed = 0;
    int award = 0;
    role->bind("onSurplusTimeChange", [&] { ++changed; });
    role->bind("award_attention", [&] { ++award; });
    role->setSurplusTime(0);
    // The change is announced within the call, while the award's attention is left to the timer.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(num(RoleModels::curRole(), "surplusTime"), 0);  // saved
    EXPECT_EQ(award, 0);
    seconds(1);
    EXPECT_EQ(award, 1);
    EXPECT_EQ(num(RoleModels::curRole(), "surplusTime"), 0);
    EXPECT_EQ(RoleModels::curRole()->getSurplusTime(), 0);
}

TEST_F(RoleTest, ShopCountdownSettersChooseTheAppEvent) {
    const auto role = enter({{"eliteSurplusTime", 1000}, {"godSurplusTime", 1000}});
    // A time still to run raises the time change event, and 0 raises the attention event instead,
    // not both.
    role->setEliteSurplusTime(9000);
    EXPECT_EQ(shopTimeChange, 1);
    EXPECT_EQ(shopAttention, 0);
    role->setGodSurplusTime(0);
    EXPECT_EQ(shopTimeChange, 1);
    EXPECT_EQ(shopAttention, 1);
    const auto stored = RoleModels::curRole();
    // Both setters went through the same handle, and the second save did not undo the value of the
    // first.
    EXPECT_EQ(stored->getEliteSurplusTime(), 9000);
    EXPECT_EQ(stored->getGodSurplusTime(), 0);
}

TEST_F(RoleTest, RegenerationTimes) {
    // A case gives the points held, the maximum and the seconds to the next point, then the
    // expected seconds to one point and to the maximum.
    struct Case {
        int power, maxPower, next;
        int toOne, toMax;
    };
    const std::vector<Case> cases = {
        {30, 30, 2, 0, 0},                      // full
        {31, 30, 2, 0, 0},                      // above the maximum
        {29, 30, 2, 2, 2},                      // one short: the next point fills it
        {20, 30, 2, 2, 9 * kEnergyRecover + 2}  // the rest of the points at a full interval each
    };
    // In the last case ten points are missing: the first comes after 2 seconds and the other nine
    // take 3 each, so 2 + 27 = 29.
    for (const Case& c : cases) {
        const auto role = RoleModels::make({{"power", c.power}, {"max_power", c.maxPower}});
        // Set after the record is made, since making it puts a full interval here whatever the
        // data says.
        role->set("power_next_time", c.next);
        EXPECT_EQ(role->getPowerTimes(), Json({{"to_one_time", c.toOne}, {"to_max_time", c.toMax}})) << c.power;
    }
    // Two points short of the table's maximum of 20, with a fresh countdown: 4 seconds to the
    // first and 4 + 4 = 8 to both.
    const auto role = RoleModels::make({{"physical", 18}});
    EXPECT_EQ(role->getPhysicalTimes(),
              Json({{"to_one_time", kPhysicalRecover}, {"to_max_time", kPhysicalRecover + kPhysicalRecover}}));
}

TEST_F(RoleTest, LevelExperience) {
    // The second value of the pair, called left here, is the total at which the level began. With
    // 450 exp at level 3 the pair is 450 - 300 = 150 and 300, and the level ends at 700. Level 1
    // has no row before it and begins at 0.
    struct Case {
        int level, exp;
        double inLevel, left, up;
    };
    const std::vector<Case> cases = {
        {1, 40, 40, 0, 100},
        {2, 150, 50, 100, 300},
        {3, 450, 150, 300, 700},
    };
    for (const Case& c : cases) {
        const auto role = RoleModels::make({{"level", c.level}, {"exp", c.exp}});
        EXPECT_EQ(role->getCurLevelHaveExp(), std::make_pair(c.inLevel, c.left)) << c.level;
        EXPECT_EQ(role->getUpLevelExp(), c.up) << c.level;
    }
    // The table ends at level 3. A level without a row is an error, not a zero.
    const auto beyond = RoleModels::make({{"level", 9}, {"exp", 1}});
    EXPECT_THROW(beyond->getCurLevelHaveExp(), qz::Error);
    EXPECT_THROW(beyond->getUpLevelExp(), qz::Error);
}

TEST_F(RoleTest, SetDestinyLvSavesAndTheLeaderFollows) {
    const auto role = enter();
    // The cards follow through a hook, which is unset at this point. The role must be saved all
    // the same, so a missing hook only leaves a line in the console.
    role->setDestinyLv(4);  // no guard cards yet: logged, the role still saved
    EXPECT_EQ(RoleModels::curRole()->field("destinyLv"), 4);
    EXPECT_TRUE(console.contains("the leader keeps its destiny level"));

    std::vector<Json> leader;
    RoleModels::hooks().leaderDestinyLv = [&](const Json& level) { leader.push_back(level); };
    role->setDestinyLv(5);
    EXPECT_EQ(RoleModels::curRole()->field("destinyLv"), 5);
    // The hook set after the first call hears of level 5 alone; the earlier 4 is not delivered
    // later.
    EXPECT_EQ(leader, std::vector<Json>{5});
}

TEST_F(RoleTest, DestroyingAnyRoleEndsTheCurrentRole) {
    RoleModels::refresh(Json::array({roleData({{"id", 1}}), roleData({{"id", 2}})}));
    RoleModels::find(1)->enterGame();
    answer({{"message", 1}});
    ASSERT_TRUE(RoleModels::timersRunning());

    // A second entry restarts the one pair of timers on the new role.
    RoleModels::find(2)->enterGame();
    answer({{"message", 1}});
    EXPECT_EQ(RoleModels::curRoleId(), 2);
    EXPECT_TRUE(RoleModels::timersRunning());

    // Role 2 is the current one, yet destroying role 1 ends the game session too. Code that
    // removes a single role has to expect this.
    RoleModels::models().destroy(1);  // through the class, untyped
    EXPECT_FALSE(RoleModels::hasLoginedRole());
    EXPECT_FALSE(RoleModels::timersRunning());
    EXPECT_EQ(RoleModels::curRole(), nullptr);

    // The soft restart's path, and again after it.
    for (int round = 0; round < 2; ++round) {
        // Entering again works because destroying the stores' records leaves the role store set
        // up. The second round shows that the ending of the current role survives it as well.
        enter();
        ASSERT_TRUE(RoleModels::hasLoginedRole());
        qz::StoreRegistry::destroyAll();
        EXPECT_FALSE(RoleModels::hasLoginedRole()) << round;
        EXPECT_FALSE(RoleModels::timersRunning()) << round;
        EXPECT_EQ(RoleModels::count(), 0u);
    }
    enter();
    // The third way to destroy, through the record itself, ends the current role like the other
    // two.
    RoleModels::first()->destroy();
    EXPECT_FALSE(RoleModels::hasLoginedRole());
}

TEST_F(RoleTest, PresetNameFromTheNameTable) {
    // Two generators with one seed. Each loop draws once from both with the same sex, which keeps
    // them in step, so equal names show that the given source is the sole origin of chance.
    std::mt19937_64 random(20261227);
    std::mt19937_64 again(20261227);
    const std::set<std::string> first = {"赵", "司马", "欧阳"};
    const std::set<std::string> man = {"子龙", "长风", "破军"};
    const std::set<std::string> women = {"婉儿", "如烟", "语蝶"};
    std::set<std::string> seen;
    for (int n = 0; n < 200; ++n) {
        const int sex = n % 2;
        const std::string name = RoleModels::getPresetName(sex, random);
        EXPECT_EQ(name, RoleModels::getPresetName(sex, again));  // the same source gives the same names
        seen.insert(name);
        bool composed = false;
        for (const auto& f : first) {
            // A match at position 0 means that the name begins with f, and the remainder must be a
            // whole given name of the right sex. Complete strings are compared, so the several
            // bytes of a character do no harm.
            if (name.rfind(f, 0) == 0 && (sex == 0 ? man : women).count(name.substr(f.size()))) composed = true;
        }
        EXPECT_TRUE(composed) << name << " sex " << sex;
    }
    // Each sex gets 100 draws over its 9 possible names, enough for all of them to turn up.
    EXPECT_EQ(seen.size(), 18u);  // every first name with every given name of both sexes
    // The sexes are 0 and 1, and any other number that finds no list of given names, such as 2, is
    // refused with an error.
    EXPECT_THROW(RoleModels::getPresetName(2), qz::Error);
}

}  // namespace
