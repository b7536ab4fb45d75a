/*
 * Shows the player's own standing above a scrolling list of ranked players. registerClass() must
 * have run before a layout embedding the panel is loaded. The boss page then passes each reply to
 * loadInfo(), which writes the three labels and rebuilds the list when the reply brings one.
 */
#include "views/worldBoss/RankView.h"

#include "lib/Log.h"
#include "platform/scene/Label.h"
#include "platform/scene/ScrollView.h"
#include "views/CcbMap.h"
#include "views/common/TableListView.h"
#include "views/common/WidgetArt.h"
#include "views/worldBoss/RankItem.h"

namespace qz {

namespace {

bool present(const Json& data, const char* key) {
    return data.contains(key) && !data[key].is_null();
}

}  // namespace

void RankView::registerClass() {
    // The check makes repeated calls harmless: the class is added once.
    if (!ccb_map().has("RankView")) ccb_map().add<RankView>("RankView");
}

RankView::RankView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    list = TableListView::replaceCCB(getNode<platform::ScrollView>("scroll"));
}

void RankView::loadInfo(const Json& data) {
    // The opening reply names the rank "currentRank" and the refresh reply "rank"; the first is
    // preferred when it is present and not null.
    if (!data.is_object()) return;
    const auto set = [this](const char* outlet, const Json& value) {
        if (const auto label = getNode<platform::Label>(outlet)) label->setString(WidgetArt::text(value));
    };
    set("current_rank", present(data, "currentRank") ? data["currentRank"] : data.value("rank", Json()));
    set("current_name", data.value("currentRoleName", Json()));
    set("current_damage", data.value("currentHarmValue", Json()));
    // A reply without "ranks" still updates the labels above but leaves the rows as they were.
    if (!list || !data.contains("ranks")) return;
    if (!data["ranks"].is_array()) {
        printLog("WORLDBOSS", "ranks is no list: the ranking is kept");
        return;
    }
    list->load(data["ranks"], [](const Json& row, int, platform::TableView&) {
        auto item = CCBLayer::create<RankItem>(row);
        // Each row is wrapped in a plain node of the same size, which serves as the table's cell.
        auto cell = platform::Node::create();
        cell->setContentSize(item->getContentSize());
        cell->addChild(item);
        return cell;
    });
}

}  // namespace qz
