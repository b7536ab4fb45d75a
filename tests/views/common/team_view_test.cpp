#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ModelRegistry.h"
#include "lib/StoreRegistry.h"
#include "models/GuardModels.h"
#include "scenes/TeamInfoStandIn.h"
#include "views/ScreenHooks.h"
#include "views/common/EquipBox.h"
#include "views/common/ScrollListPane.h"
#include "views/common/StarRating.h"
#include "views/common/TeamView.h"
#include "views/common/WidgetFixture.h"

namespace {

using qz::Json;
using qz::TeamView;

class TeamViewTest : public testsupport::WidgetFixture {
protected:
    TeamViewTest() { qz::GuardModels::setup(); }
    // These registries are reached through static calls and outlast the fixture, so anything left
    // in them would be seen by the next test.
    ~TeamViewTest() override {
        qz::ScreenHooks::clear();
        qz::StoreRegistry::clear();
        qz::ModelRegistry::unregisterKind("mercenary");
    }

    // The outfit icon beside a slot, by the slot's type.
    static std::shared_ptr<qz::EquipBox> outfit(const TeamView& view, const char* slot, int type) {
        // The icon is a sibling of the slot node and is tagged with the outfit's type. The result
        // is null when no such child exists or it is not an EquipBox, which the tests use to prove
        // an icon is gone.
        return std::dynamic_pointer_cast<qz::EquipBox>(view.getNode(slot)->getParent()->getChildByTag(type));
    }
    // Reads the labels of the first grid in the layer, or returns an empty list when there is no
    // grid. Yellow (255, 234, 0) counts as on, any other colour as off; every child of the grid
    // must be a Label, as the cast is unchecked.
    static std::vector<std::string> relations(const TeamView& view) {
        std::vector<std::string> out;
        const auto& grids = view.getNode("relation_layer")->getChildren();
        if (grids.empty()) return out;
        for (const auto& child : grids.front()->getChildren()) {
            const auto label = std::static_pointer_cast<platform::Label>(child);
            const auto c = label->getColor();
            out.push_back(label->getString() + (c == platform::Color3B{255, 234, 0} ? " on" : " off"));
        }
        return out;
    }
};

TEST_F(TeamViewTest, ShowsTheChosenCardOfTheLineUp) {
    // Has to come before the view is created, because the team is already filled when
    // createWithMask returns.
    qz::TeamInfoStandIn::install();
    auto view = TeamView::createWithMask({{"roleId", 7}});
    ASSERT_TRUE(view);
    ASSERT_EQ(view->team.size(), 2u);
    EXPECT_EQ(view->team[0]["roleId"], 7);
    EXPECT_EQ(text(*view, "Level_text"), "LV.30");
    EXPECT_EQ(text(*view, "nickname_text"), "赵云");
    EXPECT_EQ(text(*view, "Up_text"), "");  // realm 0
    EXPECT_EQ(text(*view, "HP_text"), "3200");
    EXPECT_EQ(text(*view, "MDEF_text"), "180");
    EXPECT_EQ(text(*view, "Speed_text"), "95");
    EXPECT_EQ(image(*view, "job_icon_sp"), "ui/icons/cardicon_b.png");
    const auto weapon = outfit(*view, "box_weapon", 5);
    ASSERT_TRUE(weapon);
    EXPECT_EQ(weapon->getPosition(), view->getNode("box_weapon")->getPosition());
    EXPECT_EQ(image(*weapon, "equip_sp"), "icons/equip_200001.png");
    EXPECT_TRUE(outfit(*view, "box_cloth", 2));
    EXPECT_EQ(view->getNode("Role_point")->getChildrenCount(), 1u);
    EXPECT_EQ(relations(*view), (std::vector<std::string>{"五虎上将 on", "常山之龙 off"}));

    // Rows count from 1, so this picks the second card. Its outfits must replace those of the
    // first: the weapon icon goes and a helmet appears.
    view->getNode<qz::ScrollListPane>("scroll_pane")->focusCell(2, true);
    EXPECT_EQ(text(*view, "Up_text"), "+2");
    EXPECT_FALSE(outfit(*view, "box_weapon", 5));
    EXPECT_TRUE(outfit(*view, "box_helmet", 3));
    EXPECT_EQ(view->getNode("Role_point")->getChildrenCount(), 0u);  // no bone
    EXPECT_TRUE(relations(*view).empty());
}

TEST_F(TeamViewTest, ANewLineUpReplacesTheIconsAndSkipsOutfitsWithoutASlot) {
    qz::TeamInfoStandIn::install();
    auto view = TeamView::createWithMask({{"roleId", 7}});
    // Makes sure the icon exists first, so that its absence later proves a removal.
    ASSERT_TRUE(outfit(*view, "box_weapon", 5));
    // Lacks HP on purpose, and pairs an outfit type that has a slot (6) with one that has none
    // (9).
    const Json card = {{"level", 9},
                       {"name", "关羽"},
                       {"outfits", Json::array({{{"type", 6}, {"icon", "icons/treasure_300001"}, {"quality", 4}},
                                                {{"type", 9}, {"icon", "icons/equip_200001"}}})}};
    // The open view takes the new line-up during this call; no clock step is needed before the
    // checks.
    qz::GuardModels::store()->emit("gotTeamInfo", Json::array({card}));
    EXPECT_EQ(text(*view, "nickname_text"), "关羽");
    EXPECT_EQ(text(*view, "HP_text"), "");  // a card missing fields shows them empty
    EXPECT_FALSE(outfit(*view, "box_weapon", 5));
    EXPECT_FALSE(outfit(*view, "box_cloth", 2));
    EXPECT_TRUE(outfit(*view, "box_treasure", 6));
    EXPECT_TRUE(console.contains("an outfit of type 9 has no slot"));
}

TEST_F(TeamViewTest, WithoutTheGuardStoreTheListIsEmpty) {
    // Undoes the hooks before the view is built. It must still open, with an empty team and a
    // console message instead of an error.
    qz::ScreenHooks::clear();
    auto view = TeamView::createWithMask({{"roleId", 7}});
    EXPECT_TRUE(view->team.empty());
    EXPECT_TRUE(console.contains("is not available yet"));
}

}  // namespace
