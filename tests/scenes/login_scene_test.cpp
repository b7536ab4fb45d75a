/*
 * Checks how the login scene turns a server list and the saved logins into a chosen server, and
 * how taps and typed text change that choice. The fixture brings start-up to a login scene with
 * nothing loaded; a case then puts in its server list, user id and saved values, has the scene
 * load them, and reads the choice back from chosenServer and the labels. Input goes through the
 * touch and text injectors at world positions, so a frame has to run after opening the list and
 * before tapping in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/Entry.h"
#include "models/UserModels.h"
#include "platform/UserDefault.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Label.h"
#include "platform/scene/ScrollView.h"
#include "platform/touch/TextInputInjector.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/LoginScene.h"
#include "sdk/ClientInfo.h"
#include "support/WiredGameTest.h"

namespace {

using qz::Json;
using qz::LoginScene;

// Gives an entry with all the fields the scene asks for, so a case makes an unusable one by
// removing or spoiling a single field.
Json server(const std::string& key, const std::string& name) {
    return {{"serverKey", key}, {"domain", "127.0.0.1"}, {"port", 7001}, {"httpPort", 7002}, {"name", name}};
}

// The result is in world coordinates, which the touch injector takes. A node of 100 by 40 is hit
// at its local point (50, 20).
platform::Vec2 centreOf(const platform::Node& node) {
    const auto size = node.getContentSize();
    return node.convertToWorldSpace({size.width / 2, size.height / 2});
}

std::string labelText(const LoginScene& scene, const char* outlet) {
    return scene.layout()->getNode<platform::Label>(outlet)->getString();
}

// The login scene of the product's start-up, over the test game server; the account takes the
// servers each case sets up.
class LoginSceneTest : public testsupport::WiredGameTest {
protected:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. The scene pointer is taken only after the new login has been reached.
    LoginSceneTest() : WiredGameTest("qz_login_") {
        EXPECT_TRUE(qz::Entry::runStage(qz::Entry::kApp));
        EXPECT_TRUE(untilNewLogin());
        scene = running<LoginScene>();
    }

    // The list, the saved logins and the user id all have to be in place before load, which makes
    // the choice from them.
    void serve(const Json& servers, const std::string& logined) {
        qz::G_serverInfo() = {{"servers", servers}};
        defaults->setStringForKey("logined_servers", logined);
        qz::UserModels::user()->setUserIdentify("u-1");
        scene->load();
    }
    bool listOpen() const { return scene->layout()->getNode("svr_list_box")->isVisible(); }

    std::shared_ptr<LoginScene> scene;
    platform::TouchInjector touch;
};

TEST_F(LoginSceneTest, PreselectsTheLastUsedServerElseTheLastInTheList) {
    struct Case {
        const char* logined;
        std::vector<const char*> keys;
        const char* chosen;
        const char* shown;
        bool notFoundLogged;
    };
    // The last id in the saved text is the one looked for, and the label shows its place in the
    // list. "3,7" with the list 7, 3, 9 finds 7 in first place, hence "01区". With the list 3, 5
    // the 7 is missing, so the last entry, 5 in second place, is taken and the miss is logged. An
    // empty text also takes the last entry, but logs nothing.
    const std::vector<Case> cases = {
        {"", {"3", "5", "7"}, "7", "03区  s7", false},
        {"3,7", {"7", "3", "9"}, "7", "01区  s7", false},
        {"3,7", {"3", "5"}, "5", "02区  s5", true},
        {"7", {"7"}, "7", "01区  s7", false},
    };
    for (const Case& c : cases) {
        // Otherwise a message logged for an earlier row would satisfy the check of a later one.
        console.clear();
        Json servers = Json::array();
        for (const char* key : c.keys) servers.push_back(server(key, std::string("s") + key));
        serve(servers, c.logined);
        EXPECT_EQ(scene->chosenServer(), c.chosen) << c.logined;
        EXPECT_EQ(labelText(*scene, "svr_info_txt"), c.shown) << c.logined;
        EXPECT_EQ(console.contains("lastServer not found in serverList:7"), c.notFoundLogged) << c.logined;
    }
}

TEST_F(LoginSceneTest, UnusableEntriesAreSkippedAndAnEmptyListChoosesNothing) {
    Json noKey = server("1", "a");
    noKey.erase("serverKey");
    Json noName = server("2", "b");
    noName.erase("name");
    Json noPort = server("3", "c");
    noPort["port"] = "x";
    // Of the five elements only "4" is usable; the bare 17 is not even an object. The good entry
    // is second here but is shown as "01区", since places are counted after the skipping.
    serve(Json::array({noKey, server("4", "good"), noName, noPort, 17}), "");
    EXPECT_EQ(scene->chosenServer(), "4");
    // The entry keeps its place among the usable ones, which the login looks the key up in.
    EXPECT_EQ(labelText(*scene, "svr_info_txt"), "01区  good");
    EXPECT_EQ(qz::UserModels::user()->field("serverList").size(), 1u);
    EXPECT_TRUE(console.contains("a server-list entry without serverKey, name, domain or ports is skipped"));

    // The first scene already has "4" chosen, so the empty list is tried on a scene that has never
    // chosen anything.
    auto fresh = LoginScene::make();
    qz::G_serverInfo() = {{"servers", Json::array()}};
    qz::UserModels::user()->setUserIdentify("u-1");
    fresh->load();
    EXPECT_EQ(fresh->chosenServer(), "");
    EXPECT_TRUE(console.contains("the server list is empty: no server is chosen"));
    fresh->onLogin();  // nothing chosen: nothing happens
    // No socket means that the login stopped before it tried to connect.
    EXPECT_EQ(qz::App::current()->socket, nullptr);
}

// The saved order "12,3" does not matter: recent servers appear in list order and keep their
// numbers from the full list, 01 and 03.
TEST_F(LoginSceneTest, TheListShowsRecentServersInListOrderAndATapChoosesOne) {
    serve(Json::array({server("3", "甲"), server("7", "乙"), server("12", "丙")}), "12,3");
    scene->showServerList();
    frame();
    ASSERT_TRUE(listOpen());
    const auto scroll = scene->layout()->getNode<platform::ScrollView>("scrollview");
    const auto names = [&](const char* section) {
        std::vector<std::shared_ptr<platform::Label>> labels;
        collect(*scroll->getContainer()->getChildByName(section), labels);
        std::vector<std::string> found;
        for (const auto& label : labels) found.push_back(label->getString());
        return found;
    };
    EXPECT_EQ(names("recent"), (std::vector<std::string>{"01区    甲", "03区    丙"}));
    EXPECT_EQ(names("full"), (std::vector<std::string>{"01区    甲", "02区    乙", "03区    丙"}));

    // A tap on the second item of the full list chooses it and closes the list.
    const auto full = scroll->getContainer()->getChildByName("full");
    std::vector<std::shared_ptr<platform::Label>> items;
    collect(*full, items);
    // The labels were collected in list order, so index 1 is the entry with key "7".
    touch.tap(centreOf(*items[1]));
    frame();
    EXPECT_EQ(scene->chosenServer(), "7");
    EXPECT_EQ(labelText(*scene, "svr_info_txt"), "02区  乙");
    EXPECT_FALSE(listOpen());
}

TEST_F(LoginSceneTest, ATapThatStartsInsideTheListBoxKeepsItOpen) {
    serve(Json::array({server("7", "乙")}), "");
    scene->showServerList();
    frame();
    const auto box = scene->layout()->getNode("svr_list_box");
    const platform::Vec2 inside = box->convertToWorldSpace({5, 5});
    // Starts inside the box, ends on the mask outside it: a scroll that overshot, not a dismissal.
    touch.down(inside);
    touch.up({inside.x - 2, inside.y - 2});
    frame();
    EXPECT_TRUE(listOpen());
    // This touch begins and ends outside the box, and that is what closes the list.
    touch.tap({10, 10});
    frame();
    EXPECT_FALSE(listOpen());
}

TEST_F(LoginSceneTest, TheTestAccountIsTheTrimmedTextAndBlanksOnlyIsEmpty) {
    // Only the list is stored here and load is not called, so the server chosen at the end shows
    // that confirming the account loads it.
    qz::G_serverInfo() = {{"servers", Json::array({server("7", "乙")})}};
    defaults->setStringForKey("username", "old-name");
    scene->showTestLogin();
    auto box = scene->accountBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(), "old-name");
    EXPECT_EQ(box->getPlaceHolder(), "请输入账号");

    box->setText("  \xE3\x80\x80 ");
    scene->onTestLoginConfirm();
    // Fatal, because the alert is read by index next. The account box must still be there
    // afterwards, so that the player can type again.
    ASSERT_EQ(nativeAlert.shown().size(), 1u);
    EXPECT_EQ(nativeAlert.shown()[0].title, "");
    EXPECT_EQ(nativeAlert.shown()[0].message, "账号不能为空");
    EXPECT_EQ(nativeAlert.shown()[0].buttons, std::vector<std::string>{"确定"});
    EXPECT_NE(scene->accountBox(), nullptr);

    // Typed through the injector into the focused box, then the button.
    box->setText("");
    // The injector types into the box that has the focus, so the box is tapped first.
    touch.tap(centreOf(*box));
    platform::TextInputInjector typing;
    // The outer blanks go and the inner one stays: "  tester 1 " becomes "tester 1", both as the
    // user id and in the saved name.
    ASSERT_TRUE(typing.insertText("  tester 1 "));
    const auto button = scene->getChildByName(LoginScene::kAccountView)->getChildByName("confirm");
    touch.tap(centreOf(*button));
    frame();
    // Still the one alert from the blank attempt, so this confirmation raised none.
    EXPECT_EQ(nativeAlert.shown().size(), 1u);
    EXPECT_EQ(qz::UserModels::user()->field("user_identify"), Json("tester 1"));
    EXPECT_EQ(defaults->getStringForKey("username"), "tester 1");
    EXPECT_EQ(scene->accountBox(), nullptr);
    EXPECT_EQ(scene->chosenServer(), "7");
}

// The fixture has not loaded a server list yet, so this is the scene as the player first sees it.
TEST_F(LoginSceneTest, TheVersionShowsAndNothingIsChosenAtFirst) {
    EXPECT_EQ(labelText(*scene, "version_txt"), "当前版本:0.1.10");
    EXPECT_EQ(labelText(*scene, "svr_info_txt"), "");
    EXPECT_FALSE(scene->layout()->getNode("svr_tag_sp")->isVisible());
    EXPECT_FALSE(listOpen());
}

}  // namespace
