/*
 * Asks for silver packs whose award amount is 0 or negative and checks that the purchase stops
 * with a logged table error: no popup, no callback, no request. The fixture writes its own shop
 * table to a temporary directory and loads the shop models from there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "models/ShopModels.h"
#include "platform/FileUtils.h"
#include "support/ModelsTest.h"
#include "support/NodeSearch.h"
#include "views/popups/MissView.h"
#include "views/popups/PropsMiss.h"

namespace {

namespace fs = std::filesystem;
using qz::Json;
using qz::PropsMiss;

// A "shop" table of this program's own in front of the search path (tables are read once per
// process): packs that give nothing, or less than nothing.
class PropsMissTableTest : public testsupport::ModelsTest {
protected:
    PropsMissTableTest() {
        // The process id keeps test processes running side by side out of each other's directory.
        root = fs::temp_directory_path() / ("qz_props_miss_table_" + std::to_string(::getpid()));
        fs::create_directories(root / "res/data");
        std::ofstream(root / "res/data/shop.json") << R"({
            "7": {"id": 7, "shop_type": 1, "name": "银币包", "award": "1002:0", "price": 10, "add_money": 2, "times": 0},
            "8": {"id": 8, "shop_type": 1, "name": "灵气丹", "award": "1002:-5", "price": 30, "add_money": 0, "times": 0}
        })";
        previous = platform::FileUtils::shared().getSearchPaths();
        // The path has to be in front before load below, or the table would be read from the usual
        // place.
        platform::FileUtils::shared().addSearchPath(root.string() + "/", true);
        qz::ShopModels::setup();
        qz::ShopModels::load();
        answer("MALL.openShopUI", {{"message", 1}, {"infoList", Json::array()}});
        answer("VIP.viewFirstPayGift", {{"message", 1}});
    }
    ~PropsMissTableTest() override {
        qz::ShopModels::reset();
        // The search paths are restored before the directory they point to is deleted.
        platform::FileUtils::shared().setSearchPaths(previous);
        fs::remove_all(root);
    }

    fs::path root;
    std::vector<std::string> previous;
};

TEST_F(PropsMissTableTest, APackThatGivesNoAmountIsATableErrorAndOpensNothing) {
    // How many packs cover 1000 cannot be worked out from 0 or -5 a pack, so both rows must be
    // refused.
    for (const auto& [row, award] : {std::pair{7, "1002:0"}, {8, "1002:-5"}}) {
        int done = 0;
        PropsMiss::buyCoin(1000, row, "?", [&done] { ++done; });
        EXPECT_TRUE(console.contains("table shop: row " + std::to_string(row) + " gives no amount: " + award)) << row;
        EXPECT_FALSE(testsupport::NodeSearch::inRunningScene<qz::MissView>()) << row;
        EXPECT_EQ(done, 0) << row;
    }
    EXPECT_TRUE(session.sent.empty());
}

}  // namespace
