#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "models/ShopModels.h"
#include "platform/FileUtils.h"
#include "support/ModelsTest.h"

namespace {

namespace fs = std::filesystem;
using qz::Json;
using qz::ShopModels;

// A "vip" table whose top level is 1, in a folder in front of the shipped tables; tables are
// read once per process, so this program sees only it.
class ShopVipTableTest : public testsupport::ModelsTest {
protected:
    ShopVipTableTest() {
        folder = fs::temp_directory_path() / ("qz_vip_table_" + std::to_string(::getpid()));
        fs::create_directories(folder / "res/data");
        std::ofstream(folder / "res/data/vip.json")
            << R"({"1": {"id": 1, "vip_lv": 0, "vipExp": 100}, "2": {"id": 2, "vip_lv": 1, "vipExp": 300}})";
        platform::FileUtils::shared().addSearchPath(folder.string(), true);
        ShopModels::setup();
        ShopModels::load();
    }
    ~ShopVipTableTest() override {
        ShopModels::reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

TEST_F(ShopVipTableTest, TopLevelOneReadsLevelMinusOneAsZero) {
    ASSERT_EQ(ShopModels::maxVIPLv(), 1);
    account->set("vipLv", 1);
    account->set("vipExp", 400);
    account->save();
    // At the top: X(0) - X(-1), and X(-1) is 0.
    EXPECT_EQ(ShopModels::getVIPNextLvConsumption(), (std::array<double, 3>{100, 100, 0}));
    account->set("vipLv", 0);
    account->set("vipExp", 40);
    account->save();
    EXPECT_EQ(ShopModels::getVIPNextLvConsumption(), (std::array<double, 3>{100, 40, 60}));
}

}  // namespace
