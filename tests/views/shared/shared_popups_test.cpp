/*
 * Checks the shared popups without a server: the dungeon is replaced by two screen hooks, and
 * replies are handed in by the test. The lock hook reads a set that a test fills before opening
 * the source popup, and the jump hook writes down where a tap leads. Tests then tap boxes or call
 * a popup's methods, run the clock, and look at labels, visibility, the scene and the console. The
 * rules for times and bars need none of this and are tested as plain functions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "support/ModelsTest.h"
#include "support/NodeSearch.h"
#include "views/ScreenHooks.h"
#include "views/common/Article.h"
#include "views/common/ColorUtil.h"
#include "views/shared/ArticleInfoView.h"
#include "views/shared/GetAwardBox.h"
#include "views/shared/GiftCodeView.h"
#include "views/shared/NoticeView.h"
#include "views/shared/RoleInfoView.h"
#include "views/shared/SourceView.h"

namespace {

using qz::Json;
using qz::SourceView;
using testsupport::NodeSearch;

struct SharedPopupsTest : testsupport::ModelsTest {
    SharedPopupsTest() {
        platform::FileUtils::shared().setSearchPaths({"", "res/", "res/ccb/"});
        auto& hooks = qz::ScreenHooks::shared();
        hooks.dungeonIsLock = [this](const Json& chapter, const Json& level) {
            // Chapter and level are packed into one number, so chapter 1, level 2 is 102. This
            // stays unique while levels are below 100.
            return locked.count(chapter.get<int>() * 100 + level.get<int>()) > 0;
        };
        hooks.dungeonGotoIt = [this](const Json& chapter, const Json& level) {
            jumps.push_back(chapter.get<int>() * 100 + level.get<int>());
        };
    }
    // The hooks captured this fixture, so they are removed before its members go.
    ~SharedPopupsTest() override { qz::ScreenHooks::clear(); }

    // Makes n sources in chapter 1, with levels numbered from 1, so the i-th box belongs to the
    // key 100 + i.
    static Json sources(int n) {
        Json list = Json::array();
        for (int i = 1; i <= n; ++i)
            list.push_back({{"chapter_id", 1},
                            {"chapter_name", "黄巾之乱"},
                            {"level_sequence", i},
                            {"level_name", "第" + std::to_string(i) + "关"}});
        return list;
    }
    // Hands the sources over directly, so their number is free to choose; SourceView::show is
    // tested separately with an item's own sources.
    static std::shared_ptr<SourceView> open(int n) {
        return SourceView::createWithMask(
            {{"item", {{"id", 110011}, {"name", "强攻旗"}, {"quality", 3}}}, {"infos", sources(n)}});
    }
    static std::string text(qz::CCBLayer& view, const std::string& outlet) {
        return view.getNode<platform::Label>(outlet)->getString();
    }
    void tap(const platform::NodePtr& node) {
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.5, 0.02);
    }
    template <class V>
    static std::vector<std::shared_ptr<V>> all(const platform::Node& node) {
        std::vector<std::shared_ptr<V>> found;
        for (const auto& child : node.getChildren()) {
            if (auto v = std::dynamic_pointer_cast<V>(child)) found.push_back(v);
            const auto below = all<V>(*child);
            found.insert(found.end(), below.begin(), below.end());
        }
        return found;
    }

    // Read when the hook is called, so a test can fill it after the fixture is built but before
    // the popup opens.
    std::set<int> locked;
    // Jumps in the order they happened, in the same packed form.
    std::vector<int> jumps;
    platform::TouchInjector finger;
};

TEST_F(SharedPopupsTest, SourcesFillAtMostFourBoxes) {
    struct Case {
        int sources;
        std::vector<bool> shown;
    };
    // More sources than boxes must not reach past the fourth box, and fewer must hide the rest.
    // Both cases have at least two sources, so the second text can be checked in each.
    const Case cases[] = {{6, {true, true, true, true}}, {2, {true, true, false, false}}};
    for (const Case& c : cases) {
        const auto view = open(c.sources);
        for (int i = 1; i <= SourceView::kBoxes; ++i)
            EXPECT_EQ(view->getNode("box_" + std::to_string(i))->isVisible(), c.shown[i - 1]) << c.sources << " " << i;
        EXPECT_EQ(text(*view, "pos_2"), "黄巾之乱-第2关");
        EXPECT_EQ(text(*view, "name"), "强攻旗");
        const auto icon = view->getNode<qz::Article>("icon");
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->record.value("id", Json()), 110011);
        // The icon's own labels are hidden here; the popup shows the name in an outlet of its own.
        EXPECT_FALSE(icon->getNode("name_txt")->isVisible());
        EXPECT_FALSE(icon->getNode("txt")->isVisible());
        view->close();
        clock.advance(1, 0.02);
    }
}

// Level 2 is the locked one. Tapping it records nothing, while tapping box 3 records 103.
TEST_F(SharedPopupsTest, ALockedSourceIsGreyAndOnlyTheFirstTapOnAnOpenOneJumps) {
    locked = {102};
    const auto view = open(3);
    clock.advance(1, 0.02);
    EXPECT_EQ(text(*view, "pos_2"), "黄巾之乱-第2关(未开启)");
    EXPECT_TRUE(qz::ColorUtil::isGray(*view->getNode("box_2")));
    EXPECT_FALSE(qz::ColorUtil::isGray(*view->getNode("box_1")));
    tap(view->getNode("box_2"));
    EXPECT_TRUE(jumps.empty());
    tap(view->getNode("box_3"));
    // Called directly with level 1, so a second jump that got through would add 101 to the list.
    view->jump(sources(1)[0]);  // a second tap before the popup is gone
    EXPECT_EQ(jumps, std::vector<int>{103});
    clock.advance(1, 0.02);
    EXPECT_EQ(NodeSearch::inRunningScene<SourceView>(), nullptr);
}

// With no hook to ask, the popup falls back to locked for every source, and a tap leaves it open.
TEST_F(SharedPopupsTest, WithoutTheDungeonMapEverySourceIsLocked) {
    qz::ScreenHooks::clear();
    const auto view = open(2);
    EXPECT_EQ(text(*view, "pos_1"), "黄巾之乱-第1关(未开启)");
    EXPECT_TRUE(console.contains("the dungeon map (DungeonMapView) is not available yet"));
    tap(view->getNode("box_1"));
    EXPECT_EQ(NodeSearch::inRunningScene<SourceView>(), view);
}

// Here the sources are looked up from the item. One without sources gives null and leaves the
// scene alone; the other has three, which fill box 3 and leave box 4 hidden.
TEST_F(SharedPopupsTest, ShowOpensOnlyForAnItemWithSources) {
    EXPECT_EQ(SourceView::show({{"id", 110013}, {"name", "探测仪"}}), nullptr);
    EXPECT_EQ(NodeSearch::inRunningScene<SourceView>(), nullptr);
    const auto view = SourceView::show({{"id", 110011}, {"name", "强攻旗"}, {"quality", 3}});
    ASSERT_TRUE(view);
    EXPECT_EQ(text(*view, "pos_3"), "讨伐董卓-汜水关");
    EXPECT_FALSE(view->getNode("box_4")->isVisible());
}

TEST_F(SharedPopupsTest, ItemInfoShowsIconNameInItsColourAndIntro) {
    const auto view =
        qz::ArticleInfoView::createWithMask({{"id", 110011}, {"name", "强攻旗"}, {"quality", 3}, {"intro", "攻击+10"}});
    const auto name = view->getNode<platform::Label>("name_txt");
    EXPECT_EQ(name->getString(), "强攻旗");
    EXPECT_EQ(name->getColor().b, 255);  // NAME_COLOR_3 is 0,162,255
    EXPECT_EQ(name->getColor().g, 162);
    EXPECT_EQ(text(*view, "intro_txt"), "攻击+10");
    // The icon holds the item's record, so it is identified by id and not by its picture.
    EXPECT_EQ(view->getNode<qz::Article>("icon_box")->record.value("id", Json()), 110011);
}

TEST_F(SharedPopupsTest, RewardsShowOneIconInEachCellAndABadStringOpensNothing) {
    // Entries are separated by $ and each is an id and a count, so this is 100 of 1001 and 2 of
    // 110011.
    const auto box = qz::GetAwardBox::OpenWithAwardsString("1001:100$110011:2");
    ASSERT_TRUE(box);
    clock.advance(0.5, 0.02);
    const auto icons = all<qz::Article>(*box);
    ASSERT_EQ(icons.size(), 2u);
    for (const auto& icon : icons) {
        ASSERT_TRUE(icon->getParent());
        EXPECT_EQ(icon->getParent()->getContentSize().width, qz::GetAwardBox::kCellWidth);
        EXPECT_EQ(icon->getParent()->getContentSize().height, qz::GetAwardBox::kCellHeight);
        // The middle of a cell that is 100 wide and 120 high.
        EXPECT_EQ(icon->getPosition().x, 50);
        EXPECT_EQ(icon->getPosition().y, 60);
    }
    EXPECT_EQ(icons[1]->record.value("count", Json()), 2);
    // The light keeps turning, so only the difference counts: 180 degrees in 1.5 seconds is a full
    // turn in 3. The tolerance of one degree allows for time moving in steps.
    const double turned = box->getNode("light_sp")->getRotation();
    clock.advance(1.5, 0.02);
    EXPECT_NEAR(box->getNode("light_sp")->getRotation() - turned, 180, 1);

    // A count that is no number, a value that is no string, and null all give no box instead of an
    // error.
    for (const Json& bad : {Json("1001:x"), Json(12), Json(nullptr)}) {
        EXPECT_EQ(qz::GetAwardBox::OpenWithAwardsString(bad), nullptr) << bad;
    }
    EXPECT_TRUE(console.contains("rewards not shown"));
}

TEST_F(SharedPopupsTest, ARedeemedCodeWithAnUnreadableAwardClosesWithoutRewards) {
    const auto gift = qz::GiftCodeView::createWithMask();
    gift->editBox()->setText("AB12");
    gift->confirm();
    gift->confirm();  // still on its way: nothing more is sent
    ASSERT_EQ(session.sent.size(), 1u);
    // The server accepts the code, but the award is an array where a readable award is expected.
    // The popup still closes, because the code has been used.
    answer("VIP.useGiftCode", {{"message", 1}, {"award", Json::array({1001})}});
    clock.advance(1, 0.02);
    EXPECT_EQ(NodeSearch::inRunningScene<qz::GiftCodeView>(), nullptr);
    EXPECT_EQ(NodeSearch::inRunningScene<qz::GetAwardBox>(), nullptr);
    EXPECT_TRUE(console.contains("the gift code's award cannot be read"));
    EXPECT_FALSE(console.contains("AB12"));  // the code is never logged
}

TEST(RoleInfoViewRules, TimesAndTheExperienceBar) {
    // Fractions are dropped and negative times count as zero. 7261.9 is 2 hours, 1 minute and 1.9
    // seconds, shown as 02:01:01. Hours do not wrap into days, so 360000 seconds give 100.
    const std::pair<double, const char*> times[] = {
        {125, "00:02:05"}, {0, "00:00:00"}, {-3, "00:00:00"}, {7261.9, "02:01:01"}, {360000, "100:00:00"}};
    for (const auto& [seconds, shown] : times) EXPECT_EQ(qz::RoleInfoView::timeText(seconds), shown) << seconds;
    EXPECT_EQ(qz::RoleInfoView::barRatio(50, 200), 0.25);
    // A maximum of zero or less gives a full bar, which also avoids dividing by zero.
    EXPECT_EQ(qz::RoleInfoView::barRatio(50, 0), 1);
    EXPECT_EQ(qz::RoleInfoView::barRatio(0, -10), 1);
}

TEST_F(SharedPopupsTest, AnAnnouncementThatIsNoTextCountsAsNone) {
    qz::NoticeView::show(true);
    // The reply itself is a success, but its content is a number, so it is handled as if there
    // were no announcement.
    answer("ROLE.getAdminMessage", {{"message", 1}, {"content", 5}});
    clock.advance(0.1, 0.02);
    EXPECT_EQ(NodeSearch::inRunningScene<qz::NoticeView>(), nullptr);
    EXPECT_TRUE(console.contains("目前没有公告."));  // the toast, which this fixture does not wire
}

}  // namespace
