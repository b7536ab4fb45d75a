#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/Entry.h"
#include "models/UserModels.h"
#include "platform/FileUtils.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "support/FramePump.h"
#include "support/WiredGameTest.h"

namespace {

namespace fs = std::filesystem;

// Main-city buildings of which one has its art and one has none. The table comes from a folder
// ahead of the shipped content, in a program of its own, since a table is read once per process.
class LoadingPreloadTest : public testsupport::WiredGameTest {
protected:
    LoadingPreloadTest() : WiredGameTest("qz_preload_") {
        const fs::path data = folder / "tables/res/data";
        fs::create_directories(data);
        std::ofstream(data / "zhucheng.json") << R"({
    "1": {"id": 1, "system": "ShowDestiny", "locked": 15, "name": "天命"},
    "2": {"id": 2, "system": "ShowArena", "locked": 20, "name": "竞技场", "anims": "hero_180101"},
    "3": {"id": 3, "system": "ShowAstrology", "locked": 25, "name": "占星", "anims": "no_such_building"}
})";
        platform::FileUtils::shared().setSearchPaths({(folder / "tables").string() + "/", "", "res/"});
    }
};

TEST_F(LoadingPreloadTest, AMissingBuildingIsReportedAndTheMainCityStillOpens) {
    ASSERT_TRUE(logInAs("u-42"));
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [] { return running<qz::MainScene>() != nullptr; }, 1200));

    std::vector<std::string> messages;
    for (const auto& error : errors) messages.push_back(error.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"texture file not found:anims/no_such_building/no_such_building.png",
                                        "plist file not found:anims/no_such_building/no_such_building.plist"}));
}

}  // namespace
