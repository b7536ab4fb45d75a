/*
 * Checks the level-up popup against a made-up leader whose stats are known exactly. The fixture
 * installs two screen hooks, one for the leader's current stats and one for the stats after a
 * number of levels, and a silent audio engine that keeps the effects played. Opening the box reads
 * the hooks, so they must be in place beforehand; the tests then compare labels, the figure, the
 * sound and the event raised when the box goes away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/App.h"
#include "platform/AudioEngine.h"
#include "platform/SilentAudioEngine.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "support/ModelsTest.h"
#include "views/ScreenHooks.h"
#include "views/ZOrderConfig.h"
#include "views/common/DragonBonesNode.h"
#include "views/shared/RoleUpgradeBox.h"

namespace {

using qz::Json;
using qz::RoleUpgradeBox;

// A stand-in leader in the screen hooks (no guard bag is loaded here).
struct RoleUpgradeBoxTest : testsupport::ModelsTest {
    RoleUpgradeBoxTest() {
        // The engine is kept as a raw pointer to a member of this fixture, so the destructor has
        // to take it back.
        platform::AudioEngine::setShared(&audio);
        auto& hooks = qz::ScreenHooks::shared();
        hooks.leaderCard = [] {
            return std::optional<Json>(
                {{"bone", "hero_180101"}, {"hp", 1200.7}, {"atk", 150.2}, {"def", 60}, {"mdef", 50.99}, {"sp", 40}});
        };
        hooks.leaderLevelUpInfo = [this](double levels) {
            // Remembers the number of levels asked for, so a test can check the difference the box
            // worked out.
            gained.push_back(levels);
            return std::optional<Json>({{"hp", 1300.9}, {"atk", 160.5}, {"def", 64.1}, {"mdef", 53}, {"sp", 41.8}});
        };
    }
    // Runs before the members are destroyed, so neither the hook that captured this fixture nor
    // the audio pointer outlives what it refers to.
    ~RoleUpgradeBoxTest() override {
        qz::ScreenHooks::clear();
        platform::AudioEngine::setShared(nullptr);
    }
    // The outlet must exist and be a label; the result is used directly.
    static std::string text(qz::CCBLayer& view, const std::string& outlet) {
        return view.getNode<platform::Label>(outlet)->getString();
    }

    platform::SilentAudioEngine audio;
    std::vector<double> gained;
};

TEST_F(RoleUpgradeBoxTest, EnduranceGrowsOnlyPastLevelTen) {
    struct Case {
        int from, to;
        const char* energy;
        const char* unlock;
    };
    // The rows fit a gain of 2 for each level when the new level is above ten. From 9 to 11 gives
    // 20 + 2 * 2 = 24, so the step up to ten counts too; from 11 to 12 gives 22; from 8 to 10
    // stays at 20. The last row also covers a level that unlocks nothing, which leaves an empty
    // text.
    const Case cases[] = {{9, 11, "24", "开启天命"}, {8, 10, "20", "开启竞技场"}, {11, 12, "22", ""}};
    for (const Case& c : cases) {
        const auto box = RoleUpgradeBox::open({{"level", c.from}, {"power", 20}}, c.to);
        EXPECT_EQ(text(*box, "lv_txt"), std::to_string(c.from));
        EXPECT_EQ(text(*box, "lv_up_txt"), std::to_string(c.to));
        EXPECT_EQ(text(*box, "energy_txt"), "20");
        EXPECT_EQ(text(*box, "energy_up_txt"), c.energy) << c.from << " -> " << c.to;
        EXPECT_EQ(text(*box, "unlock_fn_txt"), c.unlock);
        box->close();
        clock.advance(1, 0.02);
    }
    // One request for each box, with the levels gained: 11 - 9, 10 - 8 and 12 - 11.
    EXPECT_EQ(gained, (std::vector<double>{2, 2, 1}));
}

TEST_F(RoleUpgradeBoxTest, ShowsTheLeadersStatsFlooredWithItsFigureAndTheEffect) {
    const auto box = RoleUpgradeBox::open({{"level", 9}, {"power", 20}}, 11);
    ASSERT_TRUE(box->getParent());
    EXPECT_EQ(box->getParent()->getLocalZOrder(), qz::ZOrderConfig::RoleUpBox);
    // Exactly one effect, so the sound is not played twice on opening.
    EXPECT_EQ(audio.effects(), std::vector<std::string>{"res/music/levelup.mp3"});
    const std::pair<const char*, const char*> stats[] = {
        {"hp", "1200"}, {"atk", "150"}, {"def", "60"}, {"mdef", "50"}, {"sp", "40"}};
    const char* raised[] = {"1300", "160", "64", "53", "41"};
    for (std::size_t i = 0; i < 5; ++i) {
        // Each stat has a pair of outlets built from its key, such as hp_txt for the current value
        // and hp_up_txt for the raised one.
        EXPECT_EQ(text(*box, std::string(stats[i].first) + "_txt"), stats[i].second);
        EXPECT_EQ(text(*box, std::string(stats[i].first) + "_up_txt"), raised[i]);
    }

    const auto holder = box->getNode("role_active_box");
    std::shared_ptr<qz::DragonBonesNode> figure;
    std::shared_ptr<platform::Sprite> effect;
    // The figure and the effect share one holder and are told apart by type, not by name or
    // position.
    for (const auto& child : holder->getChildren()) {
        if (auto f = std::dynamic_pointer_cast<qz::DragonBonesNode>(child)) figure = f;
        if (auto s = std::dynamic_pointer_cast<platform::Sprite>(child)) effect = s;
    }
    ASSERT_TRUE(figure && figure->armature());
    EXPECT_EQ(figure->armature()->getCurrentAnimationName(), "Stand");
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->getPosition().y, RoleUpgradeBox::kEffectHeight);
    // A z-order of -1 ranks the effect below a child at 0.
    EXPECT_EQ(effect->getLocalZOrder(), -1);
}

TEST_F(RoleUpgradeBoxTest, RaisesShowUnlockedFunctionsAtCleanupWhileItsOutletsStand) {
    const auto box = RoleUpgradeBox::open({{"level", 4}, {"power", 20}}, 5);
    int heard = 0;
    bool outletsThere = false;
    // The callback looks up an outlet at the moment the event arrives, because a listener may
    // still need the box's nodes then. Holding the box here keeps the object itself alive, so the
    // lookup tests the outlets and not the object's lifetime.
    qz::app().bind("showUnlockedFunctions", [&] {
        ++heard;
        outletsThere = box->getNode("ok_btn") != nullptr;
    });
    clock.advance(1, 0.02);
    // Merely being open for a second must not raise the event; it comes after the close, and once.
    EXPECT_EQ(heard, 0);
    box->close();
    clock.advance(1, 0.02);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(outletsThere);
}

TEST_F(RoleUpgradeBoxTest, WithoutALeaderTheFigureAndStatsStayEmpty) {
    // Takes away the hooks set by the constructor. Leader stats then stay blank, while endurance
    // still shows 24, as it comes from the values passed to open.
    qz::ScreenHooks::clear();
    const auto box = RoleUpgradeBox::open({{"level", 9}, {"power", 20}}, 11);
    EXPECT_EQ(text(*box, "hp_txt"), "");
    EXPECT_EQ(text(*box, "hp_up_txt"), "");
    EXPECT_EQ(text(*box, "energy_up_txt"), "24");
    EXPECT_TRUE(console.contains("the leader card (GuardModels) is not available yet"));
    for (const auto& child : box->getNode("role_active_box")->getChildren())
        EXPECT_FALSE(std::dynamic_pointer_cast<qz::DragonBonesNode>(child));
}

}  // namespace
