/*
 * Runs the effect and name-colour helpers against a small "system" table written to a temporary
 * folder, with sound entries beside malformed ones. The fixture writes the files, puts their
 * folder first on the search path and only then loads the configuration. The tests then check that
 * a configured frame count wins over the caller's, and that a bad value raises an error naming its
 * key and leaves nothing behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "lib/Error.h"
#include "platform/FileUtils.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/SpriteFrameCache.h"
#include "support/SceneTest.h"
#include "views/common/helper.h"

namespace {

namespace fs = std::filesystem;
using qz::helper;

// The configuration values the helpers read, good and malformed, from a "system" table of this
// program's own in front of the search path (tables are read once per process).
class HelperConfigTest : public testsupport::SceneTest {
protected:
    HelperConfigTest() {
        root = fs::temp_directory_path() / ("qz_helper_config_" + std::to_string(::getpid()));
        fs::create_directories(root / "res/data");
        std::ofstream(root / "res/data/system.json") << R"({
            "1": {"id": 1, "paramKey": "FIRE_VFX", "value": "fire:8"},
            "2": {"id": 2, "paramKey": "BAD_COUNT_VFX", "value": "fire:x"},
            "3": {"id": 3, "paramKey": "NO_NAME_VFX", "value": ":3"},
            "4": {"id": 4, "paramKey": "NAME_COLOR_1", "value": "255,0"},
            "5": {"id": 5, "paramKey": "NAME_COLOR_2", "value": "10,20,30"}
        })";
        std::ofstream(root / "res/data/points.json") << "{}";
        previous = platform::FileUtils::shared().getSearchPaths();
        // Each path is added at the front, so the temporary folder, added last, is searched before
        // "res/". Both must be in place before load() reads the tables.
        platform::FileUtils::shared().addSearchPath("res/", true);
        platform::FileUtils::shared().addSearchPath(root.string() + "/", true);
        qz::GameConfig::shared().load();
    }
    ~HelperConfigTest() override {
        scene->removeAllChildren();
        platform::AnimationCache::shared().removeAll();
        platform::SpriteFrameCache::shared().removeSpriteFrames();
        // The loaded tables are dropped before the paths return, so that no later test works with
        // the values written here.
        qz::GameConfig::shared().reset();
        platform::FileUtils::shared().setSearchPaths(previous);
        fs::remove_all(root);
    }
    // Fails both when nothing is thrown and when the message lacks the key. An exception of
    // another type is not caught here and fails the test by itself.
    static void expectErrorNaming(const std::function<void()>& call, const std::string& key) {
        try {
            call();
            ADD_FAILURE() << "no error for " << key;
        } catch (const qz::Error& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }

    fs::path root;
    std::vector<std::string> previous;
};

TEST_F(HelperConfigTest, TheConfiguredFrameCountBeatsTheCallers) {
    auto holder = platform::Node::create();
    scene->addChild(holder);
    // The table says "fire:8" and the caller 2. Eight frames are asked for and seven exist,
    // whereas the caller's number could have given two at most.
    helper::playVfxOn(*holder, "FIRE_VFX", 2);
    EXPECT_EQ(platform::AnimationCache::shared().getAnimation("fire")->getFrames().size(), 7u);  // 8 asked, 05 missing
    EXPECT_TRUE(console.contains("not texture:fire_05.png"));
}

TEST_F(HelperConfigTest, MalformedValuesAreErrorsNamingTheKey) {
    auto holder = platform::Node::create();
    expectErrorNaming([&] { helper::playVfxOn(*holder, "BAD_COUNT_VFX", 8); }, "BAD_COUNT_VFX");
    expectErrorNaming([&] { helper::playVfxRepeatOn(*holder, "NO_NAME_VFX"); }, "NO_NAME_VFX");
    EXPECT_EQ(holder->getChildrenCount(), 0u);  // nothing half made
    auto label = helper::newLabel("n");
    // "255,0" has two components where a colour needs three. The next call shows that a bad entry
    // does not spoil its neighbour.
    expectErrorNaming([&] { helper::updateNameColor(*label, 1); }, "NAME_COLOR_1");
    helper::updateNameColor(*label, 2);
    EXPECT_EQ(label->getColor(), (platform::Color3B{10, 20, 30}));
}

}  // namespace
