/*
 * Loads the icon and card widgets with JSON records and reads back what their outlets show: image
 * paths, texts, name colours, lit stars and the skeleton figure. The fixture's image() and text()
 * give "hidden" for an outlet that is not shown, so one comparison covers both content and
 * visibility. Widgets are loaded several times in a row, because a field absent from the next
 * record may hide its outlet, fall back to a default or leave the earlier picture, depending on
 * the field.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/skeleton/Armature.h"
#include "views/common/ArticleCount.h"
#include "views/common/CardHead.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/EquipBox.h"
#include "views/common/EquipCard.h"
#include "views/common/GuardCard.h"
#include "views/common/StarRating.h"
#include "views/common/WidgetFixture.h"

namespace {

using qz::Json;

class IconWidgetsTest : public testsupport::WidgetFixture {
protected:
    using Loader = std::function<std::shared_ptr<qz::CCBLayer>(const Json& quality)>;
    // A widget made afresh and loaded with the record and the quality.
    template <class W>
    static Loader loaderOf(Json record = Json::object()) {
        // The record is captured by value and copied again on each call, so the quality written
        // for one load does not reach the next.
        return [record](const Json& q) -> std::shared_ptr<qz::CCBLayer> {
            auto w = qz::CCBLayer::create<W>();
            Json r = record;
            r["quality"] = q;
            w->loadInfo(r);
            return w;
        };
    }
    // How many stars of the rating are lit.
    static int lit(const qz::StarRating& stars) {
        int n = 0;
        for (const auto& slot : stars.slots())
            if (slot->isVisible() && qz::StarRating::starOf(*slot)->isVisible()) ++n;
        return n;
    }
};

TEST_F(IconWidgetsTest, QualityFramesOfEachWidget) {
    struct Case {
        const char* widget;
        Loader load;
        const char* outlet;
        const char* prefix;
        const char* letters;  // q1..q6, '-' hidden
    };
    const auto articleCount = loaderOf<qz::ArticleCount>({{"id", 110011}});
    const auto cardHead = loaderOf<qz::CardHead>();
    const auto equipBox = loaderOf<qz::EquipBox>();
    const auto equipCard = loaderOf<qz::EquipCard>();
    const auto guardCard = loaderOf<qz::GuardCard>();
    // The letter for quality q is at index q - 1: quality 3 reads index 2, "b", so the
    // ArticleCount frame is "ui/bds/weaponbox_b.png". Quality 1 hides the frame in all rows.
    // Quality 6 hides it too, except for EquipBox, which goes on using "d".
    const std::vector<Case> cases = {
        {"ArticleCount", articleCount, "bd", "ui/bds/weaponbox_", "-abcd-"},
        {"CardHead", cardHead, "bg_sp", "ui/bds/cardwins_", "-abcd-"},
        {"CardHead", cardHead, "bd_sp", "ui/bds/weaponbox_", "-abcd-"},
        {"EquipBox", equipBox, "bg_sp", "ui/bds/cardwins_", "-abcdd"},
        {"EquipBox", equipBox, "box_sp", "ui/bds/weaponbox_", "-abcdd"},
        {"EquipCard", equipCard, "bg_sp", "ui/bds/cardwin_", "-abcd-"},
        {"EquipCard", equipCard, "bd_sp", "ui/bds/weapon_", "-abcd-"},
        {"GuardCard", guardCard, "bg_sp", "ui/bds/cardwin_", "-abcd-"},
        {"GuardCard", guardCard, "bd_sp", "ui/bds/cardbox_", "-abcd-"},
    };
    for (const auto& c : cases) {
        for (int q = 1; q <= 6; ++q) {
            const char letter = c.letters[q - 1];
            const std::string expected = letter == '-' ? "hidden" : std::string(c.prefix) + letter + ".png";
            EXPECT_EQ(image(*c.load(q), c.outlet), expected) << c.widget << " " << c.outlet << " q" << q;
        }
        // Records may carry the quality as text, and "3" has to give the same frame as the number
        // 3.
        EXPECT_EQ(image(*c.load("3"), c.outlet), std::string(c.prefix) + "b.png") << c.widget << " as text";
    }
}

TEST_F(IconWidgetsTest, CardHeadLevelCareerHeadAndName) {
    // The record passed to create() is applied at once, without a call to loadInfo().
    auto head = add(qz::CCBLayer::create<qz::CardHead>(
        Json{{"icon_head", "heads/head_180101"}, {"career", 2}, {"quality", 3}, {"name", "赵云"}}));
    EXPECT_EQ(image(*head, "head_sp"), "heads/head_180101.png");
    EXPECT_EQ(image(*head, "icon_sp"), "ui/icons/cardicon_b.png");
    EXPECT_EQ(text(*head, "lv_txt"), "hidden");
    EXPECT_EQ(text(*head, "name"), "hidden");  // the layout's choice until showName
    head->showName();
    EXPECT_EQ(text(*head, "name"), "赵云");
    EXPECT_EQ(head->getNode<platform::Label>("name")->getColor(), (platform::Color3B{0, 162, 255}));

    const Json record = {{"level", 35}, {"career", 9}};
    // This record has no icon_head, and the earlier head stays. The career is given but has no
    // icon, so that outlet is hidden and does not keep the old picture.
    head->loadInfo(record);
    EXPECT_EQ(text(*head, "lv_txt"), "LV.35");
    EXPECT_EQ(image(*head, "icon_sp"), "hidden");  // no icon for career 9
    EXPECT_EQ(image(*head, "head_sp"), "heads/head_180101.png");
    EXPECT_EQ(record, (Json{{"level", 35}, {"career", 9}}));  // the caller's record as it was
    // An empty path is ignored, so the head shown before remains.
    head->setHead("");
    EXPECT_EQ(image(*head, "head_sp"), "heads/head_180101.png");
    head->setHead("heads/head_leader");
    EXPECT_EQ(image(*head, "head_sp"), "heads/head_leader.png");
    // Without a level the text is hidden again, although the load before had shown "LV.35".
    head->loadInfo({{"career", 5}});
    EXPECT_EQ(image(*head, "icon_sp"), "ui/icons/cardicon_e.png");
    EXPECT_EQ(text(*head, "lv_txt"), "hidden");
    head->loadInfo({{"level", 1}});
    // Level 1 was just loaded and would be shown, so the hiding is the work of this call.
    head->hideLv();
    EXPECT_EQ(text(*head, "lv_txt"), "hidden");
    EXPECT_EQ(head->width, 82);
}

TEST_F(IconWidgetsTest, EquipBoxSlotMarkLevelAndQuality) {
    auto box = add(qz::CCBLayer::create<qz::EquipBox>());
    box->loadInfo({{"icon", "icons/equip_230001"}, {"type", 7}, {"strongNum", 20}, {"quality", 5}});
    EXPECT_EQ(image(*box, "equip_sp"), "icons/equip_230001.png");
    EXPECT_EQ(image(*box, "type_sp"), "res/ui/icons/mark_alpaca.png");
    EXPECT_EQ(text(*box, "stronglv_txt"), "LV.20");
    // The same icon without type and strongNum: both marks from the load before must go.
    box->loadInfo({{"icon", "icons/equip_230001"}});
    EXPECT_EQ(image(*box, "type_sp"), "hidden");
    EXPECT_EQ(text(*box, "stronglv_txt"), "hidden");
    // Type 1 is a given type, but one without a mark.
    box->loadInfo({{"icon", "icons/equip_230001"}, {"type", 1}});
    EXPECT_EQ(image(*box, "type_sp"), "hidden");
    // setQuality() changes the box frame alone and leaves the background as loaded. The last
    // record named no quality, which counts as 2 and gives "a", while "4" as text gives "c".
    box->setQuality("4");
    EXPECT_EQ(image(*box, "box_sp"), "ui/bds/weaponbox_c.png");
    EXPECT_EQ(image(*box, "bg_sp"), "ui/bds/cardwins_a.png");  // quality 2 of the last load

    // The type the widget was made for stands in for a record without one.
    auto slot = qz::CCBLayer::create<qz::EquipBox>(Json{{"base_outfit_type", 3}});
    slot->loadInfo({{"icon", "icons/equip_220001"}});
    EXPECT_EQ(image(*slot, "type_sp"), "res/ui/icons/mark_helmat.png");
    // A type in the record wins over the one from creation, so 2 replaces 3.
    slot->loadInfo({{"icon", "icons/equip_220001"}, {"type", 2}});
    EXPECT_EQ(image(*slot, "type_sp"), "res/ui/icons/mark_cloth.png");
}

TEST_F(IconWidgetsTest, CardsLightAStarPerQualityAndColourTheirNames) {
    auto equip = add(qz::CCBLayer::create<qz::EquipCard>());
    equip->loadInfo({{"card", "icons/equip_200002"}, {"quality", 4}, {"grow", 12}, {"name", "龙胆枪"}});
    EXPECT_EQ(image(*equip, "equip_pic"), "icons/equip_200002.png");
    EXPECT_EQ(lit(*equip->getNode<qz::StarRating>("stars")), 4);
    EXPECT_EQ(text(*equip, "quality_text"), "12");
    // Name colours differ between the cards: quality 4 is (204, 0, 255) here but (0, 0, 255) on
    // the guard card below.
    EXPECT_EQ(equip->getNode<platform::Label>("name_text")->getColor(), (platform::Color3B{204, 0, 255}));

    auto guard = add(qz::CCBLayer::create<qz::GuardCard>());
    guard->loadInfo({{"quality", 4}, {"name", "赵云"}, {"race", 3}, {"career", 2}});
    EXPECT_EQ(lit(*guard->getNode<qz::StarRating>("stars")), 4);
    EXPECT_EQ(guard->getNode<platform::Label>("name")->getColor(), (platform::Color3B{0, 0, 255}));
    // The second load raises the rating from four lit stars to five, and the name colour changes
    // with it.
    guard->loadInfo({{"quality", 5}});
    EXPECT_EQ(guard->getNode<platform::Label>("name")->getColor(), (platform::Color3B{127, 0, 255}));
    EXPECT_EQ(lit(*guard->getNode<qz::StarRating>("stars")), 5);
}

TEST_F(IconWidgetsTest, GuardCardFairyHumanAndNoFigure) {
    auto card = add(qz::CCBLayer::create<qz::GuardCard>());
    // In "fairy" mode the race mark is hidden and the career icon is not set, although the record
    // has both fields.
    card->loadInfo({{"bone", "hero_180101"}, {"rgb", "255,128,0"}, {"race", 2}, {"career", 3}}, "fairy");
    EXPECT_EQ(image(*card, "sort_sp"), "hidden");
    EXPECT_EQ(image(*card, "icon_sp"), "ui/icons/cardicon_a.png");  // the layout's, left unchanged
    // The assertions end the test here if no figure or armature was made, as the checks after them
    // go through those pointers.
    ASSERT_TRUE(card->figure);
    EXPECT_EQ(card->figure->getParent(), card->pRootNode.get());
    EXPECT_EQ(card->figure->getLocalZOrder(), 1);
    EXPECT_EQ(card->figure->getPosition(), platform::Vec2(80, 40));
    ASSERT_TRUE(card->figure->armature());
    EXPECT_EQ(card->figure->armature()->getCurrentAnimationName(), "Stand");
    EXPECT_EQ(card->figure->color(), "255,128,0");

    // Without the mode argument race 2 and career 3 are shown, as "b" and "c".
    card->loadInfo({{"bone", "hero_180101"}, {"race", 2}, {"career", 3}});
    EXPECT_EQ(image(*card, "sort_sp"), "ui/icons/cardsort_b.png");
    EXPECT_EQ(image(*card, "icon_sp"), "ui/icons/cardicon_c.png");
    // A reload builds a new figure. A count of 2 would mean that the old one was still alive
    // beside it.
    EXPECT_EQ(qz::DragonBonesNode::liveCount("hero_180101"), 1);  // the first figure went

    // A record without a bone takes the figure away, and the count at zero shows that nothing else
    // holds it.
    card->loadInfo({{"race", 2}});
    EXPECT_FALSE(card->figure);
    EXPECT_EQ(qz::DragonBonesNode::liveCount("hero_180101"), 0);
}

TEST_F(IconWidgetsTest, ArticleCountShowsHeldAndNeeded) {
    auto material = add(qz::CCBLayer::create<qz::ArticleCount>());
    // The picture follows from the id, 110013 giving "icons/item_110013.png", and the held and
    // needed counts go to separate texts.
    material->loadInfo({{"id", 110013}, {"count", 3}, {"need_count", 10}, {"quality", 2}});
    EXPECT_EQ(image(*material, "sp"), "icons/item_110013.png");
    EXPECT_EQ(text(*material, "count_txt"), "3");
    EXPECT_EQ(text(*material, "need_txt"), "10");
    EXPECT_EQ(material->width, 96);
}

}  // namespace
