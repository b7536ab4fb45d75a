/*
 * Shows one elite level and starts its fights and mop-ups. loadInfo() works in two ways: given a
 * record it swaps the level, its listener and the reward strip, and without options, as the
 * schedule set up in onNodeEnter() calls it, it redraws the numbers and buttons from the level
 * already held. Drawing and both actions rest on that live record and do nothing while it is null.
 * A challenge passes the bag check, the level's own gate and a request before the fight opens.
 */
#include "views/dungeon/EliteDungeonInfo.h"

#include <string>

#include "data/Common.h"
#include "lib/NodeExt.h"
#include "lib/ScrollViewExt.h"
#include "models/LevelModels.h"
#include "models/ModelReply.h"
#include "platform/scene/ScrollView.h"
#include "sdk/AnalyticsUtil.h"
#include "views/CcbMap.h"
#include "views/Tipsbox.h"
#include "views/common/Article.h"
#include "views/common/helper.h"
#include "views/dungeon/DungeonFightStart.h"
#include "views/dungeon/DungeonViewHelper.h"

namespace qz {

namespace {

constexpr const char* kTag = "DUNGEON";

}  // namespace

void EliteDungeonInfo::registerClass() {
    if (!ccb_map().has("EliteDungeonInfo")) ccb_map().add<EliteDungeonInfo>("EliteDungeonInfo");
}

EliteDungeonInfo::EliteDungeonInfo(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    setHandler("challenge_btn",
               [](BaseClass& self, platform::Node&) { static_cast<EliteDungeonInfo&>(self).onChallenge(); });
    for (const char* name : {"wipe_btn", "wipe_cold_btn"})
        setHandler(name, [](BaseClass& self, platform::Node&) {
            auto& panel = static_cast<EliteDungeonInfo&>(self);
            if (panel.record) DungeonViewHelper::wipe(panel.record, 1);
        });
}

void EliteDungeonInfo::onNodeEnter() {
    CCBView::onNodeEnter();
    // A node can enter a scene more than once; the flag keeps a second entry from adding another
    // schedule.
    if (ticking_) return;
    ticking_ = true;
    NodeExt(shared_from_this()).schedule([this] { loadInfo(); }, 1);
}

void EliteDungeonInfo::loadInfo(const Json& options) {
    if (options.is_object() && options.contains("record")) {
        // The old level must be let go before `record` is replaced. Otherwise its results would
        // still open here, and loading the same level twice would show each result twice.
        if (record) stopListening(*record, "wipe_results");
        record = LevelModels::exists(options["record"].value("id", Json()));
        if (record)
            listenTo(*record, "wipe_results", [](const Args& args) { DungeonFightStart::showWipeResults(args); });
        // Done on a record change and not on the timed redraws, which would otherwise rebuild the
        // strip and scroll it back to the left under the player's finger.
        loadRewards();
    }
    if (!record) return;
    const Json easy = record->getRewards("easy");
    DungeonViewHelper::setText(*this, "coins", DungeonViewHelper::number(easy, "coin"));
    DungeonViewHelper::setText(*this, "spirite", DungeonViewHelper::number(easy, "reiki"));
    DungeonViewHelper::setText(*this, "meng", DungeonViewHelper::number(easy, "animalExp"));
    // Attempts left are the allowance minus the fights used: times 3 and fightCount 1 show "2".
    const double left = ModelReply::numberOr(record->get("times")) - ModelReply::numberOr(record->get("fightCount"));
    DungeonViewHelper::setText(*this, "left_txt", std::to_string(static_cast<long long>(left)));
    // Never disabled: a level with no attempts left reaches the reset offer of the gate.
    if (left > 0) DungeonViewHelper::setEnabled(*this, "challenge_btn", true);
    DungeonViewHelper::setText(*this, "phy_txt", DungeonViewHelper::number(record->attributes(), "phy"));
    DungeonViewHelper::drawWipeButtons(*this, *record, 1);
}

void EliteDungeonInfo::loadRewards() {
    auto strip = getNode<platform::ScrollView>("scroll");
    if (!strip || !record) return;
    const Json easy = record->getRewards("easy");
    const Json items = easy.is_object() && easy["items"].is_array() ? easy["items"] : Json::array();
    helper::fillXListView(*strip, kCellGap, items, [](const Json& item, int) -> platform::NodePtr {
        auto icon = CCBLayer::create<Article>(item);
        icon->showInfo();
        const platform::Size size = icon->getContentSize();
        auto cell = platform::Node::create();
        // The cell is 22 points taller than the icon, which hangs from the cell's top edge, so the
        // spare room lies below it. An icon 80 high gives a cell of 102, drawn at 81.6 after the
        // 0.8 scale.
        cell->setContentSize({size.width, size.height + kCellRise});
        icon->setAnchorPoint({0, 1});
        icon->setPosition({0, size.height + kCellRise});
        cell->addChild(icon);
        cell->setScale(kCellScale);
        return cell;
    });
    ScrollViewExt(strip).scrollToLeft();
}

void EliteDungeonInfo::onChallenge() {
    if (!record) return;
    if (const auto [full, message] = common::bagIsFull(); full) {
        Tipsbox::show(message);
        return;
    }
    // The callbacks hold the level weakly and never touch the panel, so the panel may close while
    // they are pending; if the level is gone, they do nothing.
    std::weak_ptr<LevelModels> weak = record;
    record->checkFight(ModelReply::numberOr(record->get("phy")), 1, [weak] {
        auto level = weak.lock();
        if (!level) return;
        const Json id = level->id();
        // The fight opens from the reply, and only when it reports no failure. The id is copied
        // into the callback, while the enemy teams are read from the level at that moment, with an
        // empty list when there are none.
        ModelReply::send(kTag, "INSTANCE.reducePhysical", {{"baseInstanceNpcId", id}},
                         [weak, id](const Json& error, const Json&) {
                             auto live = weak.lock();
                             if (ModelReply::failed(error) || !live) return;
                             DungeonFightStart::start({{"record", id},
                                                       {"npc_teams", live->getTeams("easy").value_or(Json::array())},
                                                       {"level_id", id},
                                                       {"star", 1}},
                                                      false);
                         });
        // Sits outside the reply callback, so the start is reported whether or not the request
        // succeeds.
        AnalyticsUtil::startLevel(id);
    });
}

}  // namespace qz
