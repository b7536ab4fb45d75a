#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/App.h"
#include "data/GameConfig.h"
#include "platform/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using qz::Json;

// This program reads its "system" and "points" tables from a folder of its own in front of the
// search path; the tables are read once per process, so no other test may read them first.
class GameConfigOrder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("qz_game_config_" + std::to_string(::getpid()));
        fs::create_directories(root / "res/data");
        // Decoded keys sort as text ("10" before "9"); the row of the higher id must still win.
        write("system.json", R"({
            "9": {"id": 9, "paramKey": "SYS_LIMIT", "value": 9},
            "10": {"id": 10, "paramKey": "SYS_LIMIT", "value": "10"},
            "2": {"id": 2, "paramKey": "SYS_NAME", "value": "二"}
        })");
        write("points.json", R"({
            "9": {"id": 9, "anims": "hero_1", "hp_points": "0,90"},
            "10": {"id": 10, "anims": "hero_1", "hp_points": "0,100"}
        })");
        previous = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().addSearchPath(root.string(), true);
    }
    void TearDown() override {
        platform::FileUtils::shared().setSearchPaths(previous);
        qz::GameConfig::shared().reset();
        fs::remove_all(root);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(root / "res/data" / name) << text; }

    fs::path root;
    std::vector<std::string> previous;
};

TEST_F(GameConfigOrder, TheRowOfTheHigherIdWins) {
    auto& config = qz::GameConfig::shared();
    config.load();
    EXPECT_EQ(config.value("SYS_LIMIT"), "10");  // stored as the table holds it
    EXPECT_EQ(config.number("SYS_LIMIT"), 10);
    EXPECT_EQ(config.value("SYS_NAME"), "二");
    EXPECT_EQ(qz::App::system_config().size(), 2u);
    EXPECT_EQ(qz::App::points_config()["hero_1"]["hp_points"], "0,100");
    EXPECT_EQ(qz::App::points_config()["hero_1"]["id"], 10);
}

}  // namespace
