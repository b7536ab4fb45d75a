#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/MainScene.h"
#include "support/FramePump.h"
#include "support/WiredGameTest.h"
#include "views/CCBLayer.h"

namespace {

namespace fs = std::filesystem;

// A city table with faulty rows, from a folder ahead of the shipped content, in a program of its
// own, since a table is read once per process.
class MainCityRowsTest : public testsupport::WiredGameTest {
protected:
    MainCityRowsTest() : WiredGameTest("qz_city_rows_") {
        const fs::path data = folder / "tables/res/data";
        fs::create_directories(data);
        std::ofstream(data / "zhucheng.json") << R"({
    "1": {"id": 1, "system": "ShowMail", "locked": 1, "image": "ui/lobby/building_mail", "scale": "2,3", "anims_x": 400, "anims_y": 300},
    "2": {"id": 2, "system": "Foo", "locked": 1, "image": "ui/lobby/building_shop", "scale": "x,y", "anims_x": 600, "anims_y": 300},
    "3": {"id": 3, "system": "ShowShop", "locked": 1, "anims_x": 800, "anims_y": 300},
    "4": {"id": 4, "system": "ShowGift", "locked": "ten", "image": "ui/lobby/building_gift"}
})";
        platform::FileUtils::shared().setSearchPaths({(folder / "tables").string() + "/", "", "res/"});
    }
};

TEST_F(MainCityRowsTest, FaultyRowsAreLoggedAndTheCityStillStands) {
    ASSERT_TRUE(logInAs("u-42"));
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [] { return running<qz::MainScene>() != nullptr; }, 1200));
    const auto city = running<qz::MainScene>();
    ASSERT_EQ(city->buildings().size(), 3u);  // the row with a wordy `locked` is left out
    EXPECT_TRUE(console.contains("zhucheng row 4: locked is no number, the row is left out"));
    EXPECT_TRUE(console.contains("building display not set:3"));
    EXPECT_EQ(city->buildings()[2].node->getChildrenCount(), 0u);
    EXPECT_DOUBLE_EQ(city->buildings()[0].node->getScaleX(), 2);
    EXPECT_DOUBLE_EQ(city->buildings()[0].node->getScaleY(), 3);
    EXPECT_DOUBLE_EQ(city->buildings()[1].node->getScaleX(), 1);
    EXPECT_TRUE(console.contains("building 2: scale \"x,y\" is no scale, 1 is used"));

    // A tap on the row naming no entry reports it and opens nothing.
    clock.advance(1.5);
    auto* scene = platform::Director::shared().getRunningScene();
    std::vector<platform::NodePtr> overlays;
    for (const auto& child : scene->getChildren())
        if (child != city->ccb()) overlays.push_back(child);
    for (const auto& child : overlays) scene->removeChild(child, true);
    city->city()->setPositionX(0);
    const auto& foo = *city->buildings()[1].node;
    platform::TouchInjector touch;
    touch.tap(foo.convertToWorldSpace({foo.getContentSize().width / 2, foo.getContentSize().height / 2}));
    EXPECT_TRUE(console.contains("entry function undefined:Foo"));
}

}  // namespace
