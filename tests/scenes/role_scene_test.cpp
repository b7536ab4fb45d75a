/*
 * Drives the role creation scene through its own calls and checks the requests it sends, the
 * toasts it logs and the figures it animates. The fixture builds the scene over a small skeleton
 * written to a temporary folder, then empties the request and console logs, so the tests see only
 * what they cause. Replies are fed by hand and time moves with the test clock, which makes the
 * animation times exact.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/Display.h"
#include "models/RoleModels.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/EditBox.h"
#include "scenes/LoadingGame.h"
#include "scenes/RoleScene.h"
#include "support/ModelsTest.h"
#include "views/common/DragonBonesNode.h"

namespace {

namespace fs = std::filesystem;
using qz::Json;
using qz::RoleScene;

// Role creation on the stores' fixture, with a figure whose "Stand" lasts 1 s and "Attack" 0.4 s
// standing in for the shipped skeleton.
class RoleSceneTest : public testsupport::ModelsTest {
protected:
    // The skeleton must be on disk and its folder in the search paths before the scene is made.
    // The process id in the folder name keeps parallel runs apart.
    RoleSceneTest() {
        folder = fs::temp_directory_path() / ("qz_role_" + std::to_string(::getpid()));
        fs::create_directories(folder / "anims/hero_180101");
        std::ofstream(folder / "anims/hero_180101/skeleton.xml") << R"({
  "format": "qz-skeleton", "version": 1, "bones": [{"name": "root"}], "slots": [],
  "animations": [{"name": "Stand", "duration": 1.0}, {"name": "Attack", "duration": 0.4}]})";
        // The temporary folder comes first, so its skeleton is found before one of the same path
        // under res/.
        platform::FileUtils::shared().setSearchPaths({folder.string() + "/", "", "res/"});
        qz::DragonBonesNode::init();
        scene = RoleScene::make();
        qz::display::replaceScene(scene);
        frame();
        session.sent.clear();
        console.clear();
    }
    ~RoleSceneTest() override {
        qz::DragonBonesNode::destroy();
        std::error_code ignored;
        // With an error code the removal reports failure instead of throwing, which in a
        // destructor would end the process.
        fs::remove_all(folder, ignored);
    }
    std::string playing(int sex) const { return scene->figure(sex)->armature()->getCurrentAnimationName(); }
    // Counts the request for entering the game as the sign of a loading screen; each match adds 1.
    std::size_t loadingScreens() const {
        std::size_t n = 0;
        for (const auto& s : session.sent) n += s.service == "ROLE.roleEnterGame";
        return n;
    }

    fs::path folder;
    std::shared_ptr<RoleScene> scene;
};

TEST_F(RoleSceneTest, TheNameIsTrimmedCountedInCharactersAndFiltered) {
    struct Case {
        const char* typed;
        const char* toast;  // null: sent
        const char* sent;
    };
    // Six characters pass and seven fail, though they take 18 and 21 bytes in UTF-8. The fourth
    // row holds U+3000, the wide space, which is trimmed like the plain ones and leaves nothing.
    const std::vector<Case> cases = {
        {"  赵子龙  ", nullptr, "赵子龙"},
        {"一二三四五六", nullptr, "一二三四五六"},
        {"一二三四五六七", "角色名称不能超过6位", nullptr},
        {" \xE3\x80\x80  ", "请输入角色名称", nullptr},
        {"", "请输入角色名称", nullptr},
        {"我是管理员", "角色名称不可用，存在敏感信息.", nullptr},
    };
    for (const Case& c : cases) {
        session.sent.clear();
        console.clear();
        scene->nameBox()->setText(c.typed);
        scene->onCreateClick();
        if (c.toast) {
            EXPECT_TRUE(session.sent.empty()) << c.typed;
            EXPECT_TRUE(console.contains(c.toast)) << c.typed;
        } else {
            // Stops the test here when nothing was sent, before the first element is read.
            ASSERT_EQ(session.sent.size(), 1u) << c.typed;
            EXPECT_EQ(session.sent[0].service, "ROLE.createUserRole");
            EXPECT_EQ(session.sent[0].args["name"], c.sent);
            EXPECT_EQ(session.sent[0].args["avatar"], 0);
        }
    }
}

TEST_F(RoleSceneTest, RefusedCreatesLeaveTheSceneAndTheSuccessOpensLoadingOnce) {
    scene->setSex(1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        scene->onCreateClick();
        answer("ROLE.createUserRole", {{"message", 13}}, 13);
    }
    EXPECT_EQ(platform::Director::shared().getRunningScene(), scene.get());
    EXPECT_EQ(qz::app().user_sex, 1);
    scene->onCreateClick();
    answer("ROLE.createUserRole", {{"message", 1}, {"role", {{{"id", 2001}, {"name", "x"}, {"avatar", 1}}}}});
    // A second frame gives a repeated opening the chance to show in the count.
    frame();
    frame();
    EXPECT_EQ(loadingScreens(), 1u);
}

TEST_F(RoleSceneTest, TheChosenFigureStandsAttacksAndThenAttacksOncePerPeriod) {
    // Stand 1 s, Attack 0.4 s: Attack at 1, Stand at 1.4, then Attack every 10 x 1 + 0.4 s.
    struct Sample {
        double at;
        const char* animation;
    };
    // The later attacks start at 1.4 + 10.4 = 11.8 s and at 22.2 s, so the samples lie 0.1 s to
    // either side.
    const std::vector<Sample> samples = {{0.5, "Stand"},   {1.1, "Attack"}, {1.5, "Stand"},  {11.7, "Stand"},
                                         {11.9, "Attack"}, {12.3, "Stand"}, {22.1, "Stand"}, {22.3, "Attack"}};
    double now = 0;
    for (const Sample& s : samples) {
        clock.advance(s.at - now, 1.0 / 60);
        now = s.at;
        EXPECT_EQ(playing(0), s.animation) << "at " << s.at;
    }
    EXPECT_TRUE(scene->figure(0)->isVisible());
    EXPECT_FALSE(scene->figure(1)->isVisible());
}

TEST_F(RoleSceneTest, PickingASexShowsItsFigureAndMagicAndStopsTheOther) {
    const auto visible = [this](const char* name) { return scene->layout()->getNode(name)->isVisible(); };
    EXPECT_TRUE(visible("boy_magic_light") && visible("girl_magic_dark"));
    EXPECT_FALSE(visible("boy_magic_dark") || visible("girl_magic_light"));
    const std::string before = scene->nameBox()->getText();
    EXPECT_FALSE(before.empty());

    scene->setSex(1);
    EXPECT_EQ(scene->sex(), 1);
    EXPECT_TRUE(visible("boy_magic_dark") && visible("girl_magic_light"));
    EXPECT_FALSE(visible("boy_magic_light") || visible("girl_magic_dark"));
    EXPECT_TRUE(scene->figure(1)->isVisible());
    EXPECT_FALSE(scene->figure(0)->isVisible());
    // The hidden figure's timing is stopped with it: it never attacks again.
    clock.advance(30, 1.0 / 60);
    // Timed from the pick, attacks start at 22.2 and 32.6 s, so at 30 s the figure stands.
    EXPECT_EQ(playing(1), "Stand");
    EXPECT_NE(playing(0), "Attack");
    EXPECT_FALSE(scene->figure(0)->armature()->isPlaying());
    // The negative scale mirrors the figure.
    EXPECT_EQ(scene->figure(1)->getScaleX(), -1.1);
}

}  // namespace
