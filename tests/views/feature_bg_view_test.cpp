/*
 * Checks the shared container that shows feature pages over the city: how pages are placed, when a
 * new page replaces the list or is pushed onto it, and what the back button does at each depth.
 * Pages enter through the create helpers or directly through setView and addView, and they all end
 * up in the sub_views list of the one current container. Back takes the top page off and shows the
 * one below, or hides the container and removes it some frames later when nothing would remain.
 * The dungeon map is the exception to replacement: while it is on the list, pages from the city
 * are pushed above it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Display.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Texture.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "scenes/Wiring.h"
#include "support/SceneTest.h"
#include "views/BaseView.h"
#include "views/FeatureBgView.h"
#include "views/ScreenHooks.h"
#include "views/UserState.h"
#include "views/ViewStatic.h"
#include "views/ZOrderConfig.h"

namespace {

using platform::Director;
using platform::Vec2;
using qz::FeatureBgView;

// Pages built in code, 300 x 200.
class Page : public qz::ViewStatic<Page, qz::BaseView> {
    // The size does not enter the positions checked below, which are those of the anchor point.
    QZ_CLASS(Page, BaseView)
    explicit Page(const qz::Json& options = qz::Json::object()) : ViewStatic(options) { setContentSize(300, 200); }
};

// Stands in for the dungeon map, which its own screen code builds.
class DungeonMapView : public qz::ViewStatic<DungeonMapView, qz::BaseView> {
    QZ_CLASS(DungeonMapView, BaseView)
    explicit DungeonMapView(const qz::Json& options = qz::Json::object()) : ViewStatic(options) {}
};

// Derived from the map class: not the map itself.
class MapLike : public DungeonMapView {
    // Exists to show that the container compares the exact class: a derived view must not pass for
    // the map.
    QZ_CLASS(MapLike, DungeonMapView)
    explicit MapLike(const qz::Json& options = qz::Json::object()) : DungeonMapView(options) {}
};

class FeatureBgViewTest : public testsupport::SceneTest {
protected:
    // The hooks are process-wide. They are cleared before and after each test, because one test
    // installs a city hook that must not reach another.
    FeatureBgViewTest() {
        qz::ScreenHooks::clear();
        qz::Wiring::install();  // the container's currency bar is a ccb_map row of the product's wiring
    }
    ~FeatureBgViewTest() override { qz::ScreenHooks::clear(); }
    // Converts the middle of the node to world coordinates, where the finger touches.
    static platform::Vec2 centre(const platform::Node& node) {
        return node.convertToWorldSpace({node.getContentSize().width / 2, node.getContentSize().height / 2});
    }

    platform::TouchInjector finger;
};

TEST_F(FeatureBgViewTest, ContainerIsOneCentredViewAtCreateWithItsCornerHidden) {
    auto bg = FeatureBgView::getInstance();
    EXPECT_EQ(FeatureBgView::getInstance(), bg);
    EXPECT_EQ(bg->getParent(), scene.get());
    EXPECT_EQ(bg->getLocalZOrder(), qz::ZOrderConfig::Create);
    // The middle of the 960 x 640 screen.
    EXPECT_EQ(bg->getPosition(), (Vec2{480, 320}));
    EXPECT_FALSE(bg->getNode("tr_corner")->isVisible());
    EXPECT_TRUE(bg->sub_views.empty());
    ASSERT_TRUE(bg->userState());
    // The outlet and the accessor have to lead to the same node; the cast only brings both sides
    // to one pointer type.
    EXPECT_EQ(bg->getNode("userstate"), std::static_pointer_cast<platform::Node>(bg->userState()));
    bg->removeFromParent();
}

// Without the map on the list, the second page takes the place of the first instead of covering
// it, so a single back leaves nothing to show.
TEST_F(FeatureBgViewTest, PagesFromTheCityReplaceTheListAndOneBackClosesTheContainer) {
    auto first = Page::createWithBg();
    auto second = Page::createWithBg();
    auto bg = FeatureBgView::getInstance();
    ASSERT_EQ(bg->sub_views.size(), 1u);
    EXPECT_EQ(bg->sub_views[0], std::static_pointer_cast<platform::Node>(second));
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), bg->getNode("content_node").get());
    EXPECT_EQ(second->getAnchorPoint(), (Vec2{0.5, 1}));
    // The page hangs by the middle of its top edge, 70 below the top of the screen: 640 - 70 =
    // 570.
    EXPECT_EQ(second->getPosition(), (Vec2{480, 640 - 70}));

    finger.tap(centre(*bg->getNode("back_btn")));
    EXPECT_FALSE(bg->isVisible());
    // Hidden and disabled at once, the button can take no second tap while the container is still
    // attached.
    EXPECT_FALSE(bg->getNode<platform::ControlButton>("back_btn")->isEnabled());
    EXPECT_EQ(bg->getParent(), scene.get());
    // The removal comes with later frames; three steps of 4 ms are enough for it.
    clock.advance(0.012, 0.004);
    EXPECT_EQ(bg->getParent(), nullptr);
    EXPECT_TRUE(bg->sub_views.empty());
    EXPECT_FALSE(FeatureBgView::hasInstance());
    auto fresh = FeatureBgView::getInstance();
    // The old container is still held by this test, so its address cannot have been reused and the
    // comparison is reliable.
    EXPECT_NE(fresh, bg);
    EXPECT_TRUE(fresh->isVisible());
    fresh->removeFromParent();
}

TEST_F(FeatureBgViewTest, WithTheMapOnTheListPagesArePushedAndBackReturnsToTheMap) {
    auto map = DungeonMapView::createWithBg();
    int shows = 0;
    // The event tells a covered page that it is on top again; back has to raise it exactly once.
    map->bind("back_show", [&] { ++shows; });
    auto page = Page::createWithBg();
    auto bg = FeatureBgView::getInstance();
    ASSERT_EQ(bg->sub_views.size(), 2u);
    EXPECT_FALSE(map->isVisible());
    EXPECT_TRUE(page->isVisible());

    bg->onBack();
    EXPECT_EQ(page->getParent(), nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(bg->sub_views.size(), 1u);
    EXPECT_TRUE(bg->isVisible());
    bg->removeFromParent();
}

TEST_F(FeatureBgViewTest, OnlyTheExactMapClassCounts) {
    auto bg = FeatureBgView::getInstance();
    bg->setView(qz::BaseView::create<MapLike>());
    EXPECT_FALSE(bg->isMapInBackList());
    Page::createWithBg();
    // The page replaced the lookalike. Had that counted as the map, the list would now hold two
    // entries.
    EXPECT_EQ(bg->sub_views.size(), 1u);
    bg->removeFromParent();
}

TEST_F(FeatureBgViewTest, FillAndInBgOpenersPlaceAndStack) {
    auto filled = Page::createWithFillBg();
    auto bg = FeatureBgView::getInstance();
    EXPECT_EQ(filled->getAnchorPoint(), (Vec2{0.5, 0.5}));
    EXPECT_EQ(filled->getPosition(), (Vec2{480, 320}));
    auto pushed = Page::createInBg();
    auto pushedFill = Page::createInBgFill();
    // These openers push even without the map on the list, and only the topmost of the three pages
    // stays visible.
    ASSERT_EQ(bg->sub_views.size(), 3u);
    EXPECT_FALSE(filled->isVisible());
    EXPECT_FALSE(pushed->isVisible());
    EXPECT_EQ(pushed->getPosition(), (Vec2{480, 570}));
    EXPECT_EQ(pushedFill->getPosition(), (Vec2{480, 320}));

    // Plain pages without the event mixin come back without "back_show".
    auto plain = platform::Node::create();
    bg->addView(plain);
    bg->onBack();
    EXPECT_TRUE(pushedFill->isVisible());
    bg->removeFromParent();
}

TEST_F(FeatureBgViewTest, BackOnAnEmptyListClosesTheContainer) {
    auto bg = FeatureBgView::getInstance();
    bg->onBack();
    EXPECT_FALSE(bg->isVisible());
    // As with the tap on the back button, the container is hidden at once and removed within the
    // next frames.
    clock.advance(0.02, 0.005);
    EXPECT_EQ(bg->getParent(), nullptr);
    EXPECT_FALSE(FeatureBgView::hasInstance());
}

TEST_F(FeatureBgViewTest, AdjustBgFollowsTheCityAndDoesNothingWithoutOne) {
    auto bg = FeatureBgView::getInstance();
    const double before = bg->getNode("bg_sp_1")->getPositionX();
    bg->adjustBg();
    EXPECT_EQ(bg->getNode("bg_sp_1")->getPositionX(), before);

    auto city = platform::Node::create();
    city->setPositionX(-240);
    // The hook hands out a plain pointer, so the lambda holds the node to keep it alive for as
    // long as the hook is installed.
    qz::ScreenHooks::shared().mainCity = [city] { return city.get(); };
    bg->adjustBg();
    // Both background parts take over the city's horizontal position, here -240.
    EXPECT_EQ(bg->getNode("bg_sp_1")->getPositionX(), -240);
    EXPECT_EQ(bg->getNode("bg_sp_2")->getPositionX(), -240);
    bg->removeFromParent();
}

TEST_F(FeatureBgViewTest, FunctionCornerShowsItsButtonWithTheHandler) {
    // The packaged images, found as the client finds them.
    struct PackagedImages {
        // The member initialiser runs before this body, so the kept paths do not yet contain
        // "res". The destructor restores them even when an assertion ends the test early.
        PackagedImages() { platform::FileUtils::shared().addSearchPath("res"); }
        ~PackagedImages() { platform::FileUtils::shared().setSearchPaths(kept); }
        std::vector<std::string> kept = platform::FileUtils::shared().getSearchPaths();
    } packaged;
    auto bg = FeatureBgView::getInstance();
    auto button = bg->getNode<platform::ControlButton>("tr_btn");
    // Gives the texture key of the button's current look, or the name that was asked for when no
    // image was found, so a failed comparison shows the missing file.
    auto shown = [&] {
        const auto& sprite = *button->getBackground();
        return sprite.getSpriteFrame() ? sprite.getSpriteFrame()->getTexture()->key() : sprite.getMissingName();
    };
    // The layout's own corner art, pressed look included.
    EXPECT_EQ(shown(), "ui/buttons/corner_a.png");
    // Stops the test before the next line would use a missing background.
    ASSERT_TRUE(button->getBackgroundForState(platform::ControlState::Highlighted));
    EXPECT_TRUE(button->getBackgroundForState(platform::ControlState::Highlighted)->getSpriteFrame());

    int taps = 0;
    // The name selects the pair of images: "treasure" gives treasure_a.png for the normal look and
    // treasure_b.png for the pressed one.
    bg->setFunctionCorner(true, "treasure", [&] { ++taps; });
    EXPECT_TRUE(bg->getNode("tr_corner")->isVisible());
    EXPECT_EQ(shown(), "ui/buttons/treasure_a.png");
    // Pressing and releasing are separate steps here, because the pressed look exists only between
    // them.
    finger.down(centre(*button));
    EXPECT_EQ(shown(), "ui/buttons/treasure_b.png");  // the pressed look
    finger.up();
    EXPECT_EQ(shown(), "ui/buttons/treasure_a.png");
    EXPECT_EQ(taps, 1);
    bg->setFunctionCorner(false);
    EXPECT_FALSE(bg->getNode("tr_corner")->isVisible());
    bg->removeFromParent();
}

}  // namespace
