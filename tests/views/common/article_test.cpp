#include "views/common/Article.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ModelRegistry.h"
#include "lib/EventArgs.h"
#include "lib/Record.h"
#include "views/CcbMap.h"
#include "views/common/WidgetFixture.h"

namespace {

using qz::Article;
using qz::Json;

class ArticleTest : public testsupport::WidgetFixture {
protected:
    ~ArticleTest() override {
        // The model registry is shared between tests, so both kinds are taken out again here. This
        // also runs after tests that never registered them.
        for (const char* kind : {"mercenary", "mercenary_fragment"}) qz::ModelRegistry::unregisterKind(kind);
    }
    std::shared_ptr<Article> article(const Json& record = Json::object()) {
        auto a = add(qz::CCBLayer::create<Article>(record));
        a->setPosition(200, 200);
        return a;
    }
    // A tap at the middle of the 100 x 100 icon placed at (200, 200).
    void tap() { touches.tap({250, 250}); }
    // Stand-in stores: each makes a record named after the kind it was asked for.
    void registerGuardStores() {
        for (const char* kind : {"mercenary", "mercenary_fragment"}) {
            qz::ModelHooks hooks;
            hooks.className = std::string("stand-in ") + kind;
            // The record remembers the display type and the item id it was asked for, so a test
            // can tell from the event's argument which store made it and from what.
            hooks.makeShowRecord = [](const Json& item, const std::string& display) {
                auto record = std::make_shared<qz::Record>();
                record->set("made", display);
                record->set("from", item["id"]);
                return record;
            };
            qz::ModelRegistry::registerKind(kind, std::move(hooks));
        }
    }
};

TEST_F(ArticleTest, DrawsPictureCountFrameNameAndKindMark) {
    struct Case {
        Json record;
        std::string picture, count, frame, mark;
    };
    // Across these rows quality 1 gives frame a, 3 gives b, 4 gives c, 5 and 6 give d, and 7 hides
    // the frame. The count text comes from "count" if present, then from "lapNum", and is "1" when
    // the record has neither: the item with lapNum 7 and count 2 shows "2".
    const std::vector<Case> cases = {
        // An equipment record carries its config id as "baseOutfit.id": a weapon.
        {{{"baseOutfit.id", 200001}, {"id", "bag-row-9"}, {"count", 1}, {"quality", 4}},
         "icons/equip_200001.png",
         "1",
         "ui/bds/weaponbox_c.png",
         "ui/icons/icon_mark_m.png"},
        // A treasure in the talisman zone shows the talisman mark, not the treasure one.
        {{{"baseOutfit.id", 300001}, {"quality", 5}},
         "icons/treasure_300001.png",
         "1",
         "ui/bds/weaponbox_d.png",
         "ui/icons/icon_mark_i.png"},
        {{{"baseOutfit.id", 350001}, {"quality", 6}},
         "icons/treasure_350001.png",
         "1",
         "ui/bds/weaponbox_d.png",
         "ui/icons/icon_mark_n.png"},
        // A bag item gives its stack size.
        {{{"id", 110011}, {"lapNum", 7}},
         "icons/item_110011.png",
         "7",
         "ui/bds/weaponbox_a.png",
         "ui/icons/icon_mark_h.png"},
        {{{"id", 110011}, {"lapNum", 7}, {"count", 2}, {"quality", 1}},
         "icons/item_110011.png",
         "2",
         "ui/bds/weaponbox_a.png",
         "ui/icons/icon_mark_h.png"},
        {{{"id", 180101}, {"count", 1}, {"quality", 3}},
         "heads/head_180101.png",
         "1",
         "ui/bds/weaponbox_b.png",
         "ui/icons/icon_mark_c.png"},
        // A currency has no kind mark; a quality without a frame hides it.
        {{{"id", 1002}, {"count", 500}, {"quality", 7}}, "ui/icons/icon_coin.png", "500", "hidden", "hidden"},
    };
    // One icon serves all the rows in turn, so a picture, mark or count left over from the row
    // before would fail the next one. The currency row stays last because the check after the loop
    // needs a hidden frame to start from.
    auto a = article();
    for (const auto& c : cases) {
        a->loadInfo(c.record);
        EXPECT_EQ(image(*a, "sp"), c.picture) << c.record;
        EXPECT_EQ(text(*a, "txt"), c.count) << c.record;
        EXPECT_EQ(image(*a, "bd"), c.frame) << c.record;
        EXPECT_EQ(image(*a, "mark_sp"), c.mark) << c.record;
    }
    // The next valid quality shows the frame again.
    a->loadInfo({{"id", 110011}, {"quality", 3}, {"name", "强攻旗"}});
    EXPECT_EQ(image(*a, "bd"), "ui/bds/weaponbox_b.png");
    EXPECT_EQ(text(*a, "name_txt"), "强攻旗");
    EXPECT_EQ(a->getNode<platform::Label>("name_txt")->getColor(), (platform::Color3B{0, 162, 255}));
    a->hideName();
    a->hideNum();
    EXPECT_EQ(text(*a, "name_txt"), "hidden");
    EXPECT_EQ(text(*a, "txt"), "hidden");
}

TEST_F(ArticleTest, AnIdWithoutARowGivesAnEmptyPictureAndALogLine) {
    auto a = article({{"id", 999}});
    // An empty string means the outlet exists and is visible but has no picture; image would give
    // "hidden" or "<no sp>" otherwise.
    EXPECT_EQ(image(*a, "sp"), "");
    EXPECT_TRUE(console.contains("no icon in the tables for id 999"));
}

TEST_F(ArticleTest, ReloadingKeepsOneTapAndLeavesTheCallersRecordAlone) {
    const Json given = {{"baseOutfit.id", 200001}, {"lapNum", 3}};
    Json record = given;
    auto a = article(record);
    a->loadInfo(record);
    // With the load at creation this makes three loads of the same record, which is what the
    // single tap at the end is measured against.
    a->loadInfo(record, "count");
    EXPECT_EQ(record, given);
    // The icon works on its own copy: "baseOutfit.id" has become "id" and lapNum 3 has become
    // "count" there, while the caller's record still equals the one given. The quality of 2 was
    // not in that record at all.
    EXPECT_EQ(a->record["id"], 200001);
    EXPECT_EQ(a->record["count"], 3);
    EXPECT_EQ(a->record["quality"], 2);
    EXPECT_EQ(a->id, 200001);
    int shown = 0;
    a->bind("show_info", [&] { ++shown; });
    tap();
    // If each load added its own touch listener, one tap would raise the event three times.
    EXPECT_EQ(shown, 1);
}

TEST_F(ArticleTest, ShowInfoRoutesTapsToTheDetailEvents) {
    registerGuardStores();
    std::vector<std::string> raised;
    auto app = qz::App::current();
    ASSERT_TRUE(app);
    for (const char* event : {"showNatureInfo", "showTreasureInfo", "showGuardInfo", "showEquipInfo"}) {
        // The event name is captured by value because the loop variable is gone by the time a tap
        // arrives, while raised is captured by reference so that all four handlers write to one
        // list.
        app->bind(event, [&raised, event](qz::BaseClass&, const qz::Args& args) {
            const auto record = qz::arg<qz::RecordPtr>(args, 0);
            // The id is a number, so dump writes it without quotes and the line ends in plain
            // 15180101.
            raised.push_back(std::string(event) + " " + record->get("made").get<std::string>() + " " +
                             record->get("from").dump());
        });
    }
    // A hero fragment shows the hero it makes.
    auto fragment = article({{"id", 15180101}, {"count", 10}});
    // Nothing is raised until showInfo has set a route, so it has to come before the taps. Tapping
    // twice shows that the route is not used up by the first tap.
    fragment->showInfo();
    tap();
    tap();
    EXPECT_EQ(raised, (std::vector<std::string>{"showGuardInfo mercenary_fragment 15180101",
                                                "showGuardInfo mercenary_fragment 15180101"}));

    // The route is fixed at showInfo: a reload does not change it.
    raised.clear();
    fragment->loadInfo({{"id", 1002}, {"count", 5}});
    tap();
    EXPECT_EQ(raised.size(), 1u);

    // No store serves a currency: its taps raise nothing.
    raised.clear();
    // Calling showInfo again on the same icon replaces the route rather than adding one; the
    // earlier guard event would still be raised here otherwise.
    fragment->showInfo();
    tap();
    EXPECT_TRUE(raised.empty());

    // Before any load there is nothing to show.
    auto empty = qz::CCBLayer::create<Article>();
    // This icon is created without a record, unlike those from the article helper, which pass at
    // least an empty object. The call logs and returns instead of throwing.
    empty->showInfo();
    EXPECT_TRUE(console.contains("Article:showInfo before loadInfo"));
}

// The mapping is a static function of the display type, so it needs no scene, tables or fixture.
// Fragments of a treasure or a guard share the event of the whole thing, and a type with no detail
// view gives an empty name.
TEST(ArticleKinds, DetailEventByDisplayType) {
    const std::vector<std::pair<std::string, std::string>> cases = {{"nature", "showNatureInfo"},
                                                                    {"treasure", "showTreasureInfo"},
                                                                    {"treasure_fragment", "showTreasureInfo"},
                                                                    {"mercenary", "showGuardInfo"},
                                                                    {"mercenary_fragment", "showGuardInfo"},
                                                                    {"equip_fragment", "showEquipInfo"},
                                                                    {"weapon", "showEquipInfo"},
                                                                    {"none", ""}};
    for (const auto& [type, event] : cases) EXPECT_EQ(Article::appEventOf(type), event) << type;
}

}  // namespace
