/*
 * Follows a skeleton node through its life: creation on shared skeleton data, entering and leaving
 * the stage, playing, tinting and release. Nodes are counted under their bone name, and
 * removeAllUnUsedBone() drops the factory's data for a name once its count is zero. Time reaches
 * an armature only while its node is on the stage and the clock callback set by init() is in
 * place. Search paths, world clock, factory and counts are shared by the whole process, so the
 * fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/AppHooks.h"
#include "lib/Error.h"
#include "platform/FileUtils.h"
#include "platform/skeleton/SkeletonFactory.h"
#include "platform/skeleton/WorldClock.h"
#include "scenes/Wiring.h"
#include "support/SceneTest.h"
#include "views/common/DragonBonesNode.h"

namespace {

using qz::DragonBonesNode;
using qz::Json;
namespace fs = std::filesystem;

constexpr const char* kHero = "hero_180101";  // "Stand" loops for ever (1 s), "Attack" once (0.6 s)

class DragonBonesNodeTest : public testsupport::SceneTest {
protected:
    // The old search paths are saved before "res/" goes in front, so that the destructor can put
    // them back. Clock and factory start empty whatever ran before.
    DragonBonesNodeTest() {
        paths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().addSearchPath("res/", true);
        platform::WorldClock::shared().reset();
        platform::SkeletonFactory::shared().clear();
    }
    // The order matters: nodes still in the scene must go first, because their counts would
    // otherwise keep the skeleton data alive through the purge that follows. The temporary folder
    // goes last, once it is off the search path.
    ~DragonBonesNodeTest() override {
        scene->removeAllChildren();
        DragonBonesNode::removeAllUnUsedBone();
        platform::WorldClock::shared().reset();
        platform::SkeletonFactory::shared().clear();
        platform::FileUtils::shared().setSearchPaths(paths);
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Time passes in steps of a sixtieth of a second, as frames would, and not in one jump.
    void advance(double seconds) { clock.advance(seconds, 1.0 / 60); }

    // A one-bone skeleton "fig" of one animation, in a folder of its own at the front of the path.
    void writeFigure(const std::string& animation) {
        // Only the first call makes the folder and adds it to the path. A later call overwrites
        // the same document, which is how a test changes the file behind data already loaded. The
        // process id keeps parallel runs apart.
        if (dir.empty()) {
            dir = fs::temp_directory_path() / ("dbn_" + std::to_string(::getpid()));
            platform::FileUtils::shared().addSearchPath(dir.string() + "/", true);
        }
        fs::create_directories(dir / "figs/fig");
        std::ofstream(dir / "figs/fig/skeleton.xml")
            << R"({"format": "qz-skeleton", "version": 1, "name": "fig", "bones": [{"name": "root"}], "slots": [],
                  "animations": [{"name": ")"
            << animation << R"(", "duration": 1, "loop": 0}]})";
    }

    std::vector<std::string> paths;
    fs::path dir;
};

TEST_F(DragonBonesNodeTest, SkeletonDataGoesOnlyWhenNoNodeOfItsNameIsLeft) {
    auto first = DragonBonesNode::create("anims", kHero);
    auto second = DragonBonesNode::create("anims", kHero);
    scene->addChild(first);
    scene->addChild(second);
    EXPECT_EQ(DragonBonesNode::liveCount(kHero), 2);

    first->removeFromParent();
    first.reset();
    // One node of the name is left, so this purge must not touch the data that node still uses.
    DragonBonesNode::removeAllUnUsedBone();
    EXPECT_TRUE(platform::SkeletonFactory::shared().hasSkeleton(kHero));

    // Removal from the parent cleans the node up, and that already counts it down although the
    // variable still holds it.
    second->removeFromParent();
    EXPECT_EQ(DragonBonesNode::liveCount(kHero), 0);
    DragonBonesNode::removeAllUnUsedBone();
    EXPECT_FALSE(platform::SkeletonFactory::shared().hasSkeleton(kHero));
    // Still held, the cleaned node's destruction does not count down a second time.
    auto third = DragonBonesNode::create("anims", kHero);
    second.reset();
    EXPECT_EQ(DragonBonesNode::liveCount(kHero), 1);
}

TEST_F(DragonBonesNodeTest, ANodeFreedWithoutEverBeingAddedCountsDown) {
    auto node = DragonBonesNode::create("anims", kHero);
    // Held separately so that its disposal can still be seen after the node is gone.
    const auto armature = node->armature();
    EXPECT_EQ(DragonBonesNode::liveCount(kHero), 1);
    // This node never entered a scene, so no cleanup ran, and its destruction has to do both the
    // counting down and the disposal of the armature.
    node.reset();
    EXPECT_EQ(DragonBonesNode::liveCount(kHero), 0);
    EXPECT_TRUE(armature->isDisposed());
    DragonBonesNode::removeAllUnUsedBone();
    EXPECT_FALSE(platform::SkeletonFactory::shared().hasSkeleton(kHero));
}

TEST_F(DragonBonesNodeTest, AfterAPurgeTheDocumentIsReadAgain) {
    writeFigure("Old");
    EXPECT_TRUE(DragonBonesNode::create("figs", "fig")->hasAnimation("Old"));
    writeFigure("New");
    // The first node was a temporary and is already destroyed, so the count was back at zero here.
    // The data stays in the factory until a purge, which is why the rewritten file goes unnoticed.
    EXPECT_TRUE(DragonBonesNode::create("figs", "fig")->hasAnimation("Old"));  // shared, not read again
    DragonBonesNode::removeAllUnUsedBone();
    auto again = DragonBonesNode::create("figs", "fig");
    EXPECT_TRUE(again->hasAnimation("New"));
    EXPECT_FALSE(again->hasAnimation("Old"));
}

TEST_F(DragonBonesNodeTest, AdvancesOnlyBetweenEnterAndExitUnderOneClockCallback) {
    DragonBonesNode::init();
    DragonBonesNode::init();  // replaces the first callback
    auto node = DragonBonesNode::create("anims", kHero);
    node->gotoAndPlay("Stand");
    advance(0.25);
    EXPECT_DOUBLE_EQ(node->armature()->getCurrentTime(), 0);  // not on the stage

    scene->addChild(node);
    advance(0.25);
    EXPECT_NEAR(node->armature()->getCurrentTime(), 0.25, 1e-9);

    // Passing false takes the node off the stage without cleanup. Its time stands still but it
    // remains counted and can be added again.
    node->removeFromParentAndCleanup(false);
    advance(0.25);
    EXPECT_NEAR(node->armature()->getCurrentTime(), 0.25, 1e-9);
    EXPECT_EQ(DragonBonesNode::liveCount(kHero), 1);  // exit is not cleanup

    scene->addChild(node);
    // The node is back on the stage, so only the missing clock callback can explain that its time
    // stays at 0.25.
    DragonBonesNode::destroy();
    advance(0.25);
    EXPECT_NEAR(node->armature()->getCurrentTime(), 0.25, 1e-9);
}

TEST_F(DragonBonesNodeTest, SetColorMultipliesEveryDisplay) {
    struct Case {
        Json color;
        double r, g, b;
        bool refused;
    };
    // Components are divided by 255, so 128 becomes about 0.502. Blanks around numbers are
    // accepted, and an array works like the text. Refused are a wrong number of components, words,
    // values above 255 and arrays holding a string.
    const std::vector<Case> cases = {
        {"255,128,0", 1, 128.0 / 255, 0, false},
        {" 51 , 102,204", 0.2, 0.4, 0.8, false},
        {Json::array({255, 0, 255}), 1, 0, 1, false},
        {nullptr, 0.2, 0.4, 0.8, false},  // nothing: the tint stays
        {"255,0", 0.2, 0.4, 0.8, true},
        {"a,b,c", 0.2, 0.4, 0.8, true},
        {"255,0,0,0", 0.2, 0.4, 0.8, true},
        {"300,0,0", 0.2, 0.4, 0.8, true},
        {Json::array({1, "2", 3}), 0.2, 0.4, 0.8, true},
    };
    for (const Case& c : cases) {
        // The starting tint is 51/255 = 0.2, 102/255 = 0.4 and 204/255 = 0.8. A refused or null
        // colour must leave exactly these, so a half-applied value would show.
        auto node = DragonBonesNode::create("anims", kHero, 1, "51,102,204");
        if (c.refused) {
            EXPECT_THROW(node->setColor(c.color), qz::Error) << c.color.dump();
        } else {
            node->setColor(c.color);
        }
        const auto& a = *node->armature();
        EXPECT_NEAR(a.getColorMultiplierR(), c.r, 1e-9) << c.color.dump();
        EXPECT_NEAR(a.getColorMultiplierG(), c.g, 1e-9) << c.color.dump();
        EXPECT_NEAR(a.getColorMultiplierB(), c.b, 1e-9) << c.color.dump();
        // color() gives back the value in the form it was passed, blanks or array included, and
        // not a normalised text.
        EXPECT_EQ(node->color(), c.refused || c.color.is_null() ? Json("51,102,204") : c.color);
    }
}

TEST_F(DragonBonesNodeTest, UnitIdsComeFromMercenaryThenNpc) {
    // The unit id and the bone name need not match: 180102 is drawn with the skeleton of 180101,
    // and scale and tint come with the unit.
    const auto hero = DragonBonesNode::createWidthUnitId(180102);
    EXPECT_EQ(hero->fields()["bone"], kHero);
    EXPECT_DOUBLE_EQ(hero->getScale(), 0.8);
    EXPECT_EQ(hero->color(), "255,128,0");
    EXPECT_EQ(hero->fields()["skeletonPath"], "anims/hero_180101/skeleton.xml");

    const auto npc = DragonBonesNode::createWidthUnitId(900001);
    EXPECT_DOUBLE_EQ(npc->getScale(), 0.9);
    EXPECT_EQ(npc->color(), "200,200,255");
    EXPECT_TRUE(npc->hasAnimation("Attack"));

    // The message has to carry the id, since that is what leads to the faulty table entry.
    try {
        DragonBonesNode::createWidthUnitId(424242);
        FAIL() << "no error";
    } catch (const qz::Error& e) {
        EXPECT_NE(std::string(e.what()).find("424242"), std::string::npos) << e.what();
    }
}

TEST_F(DragonBonesNodeTest, AMissingSkeletonOrAnimationIsLoggedAndPlaysNothing) {
    auto none = DragonBonesNode::create("anims", "no_such_unit");
    EXPECT_EQ(console.text().find("[ERR]"), console.text().rfind("[ERR]"));  // one line
    EXPECT_TRUE(console.contains("no_such_unit"));
    EXPECT_EQ(none->armature(), nullptr);
    // A node without a skeleton still counts under the name it asked for, and must count down
    // again when it goes. Playing on it or asking for a duration does nothing and gives 0.
    EXPECT_EQ(DragonBonesNode::liveCount("no_such_unit"), 1);
    none->gotoAndPlay("Stand");
    EXPECT_EQ(none->getAnimationDuration("Stand"), 0);
    none.reset();
    EXPECT_EQ(DragonBonesNode::liveCount("no_such_unit"), 0);

    console.clear();
    auto hero = DragonBonesNode::create("anims", kHero);
    scene->addChild(hero);
    hero->gotoAndPlay("Attack");
    // An unknown animation is only warned about, and the one already chosen stays current.
    hero->gotoAndPlay("Fly");
    EXPECT_TRUE(console.contains("[WARN]"));
    EXPECT_EQ(hero->armature()->getCurrentAnimationName(), "Attack");
    console.clear();
    EXPECT_EQ(hero->getAnimationDuration("Fly"), 0);
    EXPECT_TRUE(console.contains("[WARN]"));
    EXPECT_DOUBLE_EQ(hero->getAnimationDuration("Attack"), 0.6);
}

TEST_F(DragonBonesNodeTest, TheWiredCloudEffectPlaysOpen) {
    qz::Wiring::install();
    DragonBonesNode::init();
    // The hooks hand out a plain node type, hence the cast. The assertion below stops the test
    // before a null pointer is used.
    auto cloud =
        std::dynamic_pointer_cast<DragonBonesNode>(qz::AppHooks::shared().newSkeleton("Cloud_Effect", "res/vfx"));
    ASSERT_TRUE(cloud && cloud->armature());
    scene->addChild(cloud);
    cloud->gotoAndPlay("Open");
    advance(0.6);
    EXPECT_TRUE(cloud->armature()->isPlaying());
    // That makes 1.3 s in all: "Open" is still running at 0.6 s and has ended by now.
    advance(0.7);
    EXPECT_TRUE(cloud->armature()->isComplete());

    // The clock is stopped by hand to show that the hook starts it again.
    platform::WorldClock::shared().stop();
    qz::AppHooks::shared().resumeSkeletonClock();
    EXPECT_TRUE(platform::WorldClock::shared().isPlaying());
    cloud->removeFromParent();
    qz::AppHooks::shared().removeAllUnUsedBone();
    EXPECT_FALSE(platform::SkeletonFactory::shared().hasSkeleton("Cloud_Effect"));
}

}  // namespace
