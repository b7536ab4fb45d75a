/*
 * Turns a reward string into a popup that lists the rewards in rows. The static opener parses the
 * string before any view exists, then creates the box and hands the items to loadInfo, which
 * builds a cell with an icon for an item. The constructor has to come first, because it makes the
 * list that loadInfo fills.
 */
#include "views/shared/GetAwardBox.h"

#include "data/Common.h"
#include "lib/Error.h"
#include "lib/Log.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/RotateBy.h"
#include "platform/scene/ScrollView.h"
#include "views/common/Article.h"
#include "views/common/TableListView.h"

namespace qz {

std::shared_ptr<GetAwardBox> GetAwardBox::OpenWithAwardsString(const Json& awards) {
    Json items;
    try {
        if (!awards.is_string()) throw Error("the reward string is no text");
        items = common::parseRewardItems(awards);
    } catch (const Error& e) {
        printLog("ERR", "rewards not shown: %s", std::string(e.what()));
        return nullptr;
    }
    auto box = createWithMask();
    box->loadInfo(items);
    return box;
}

GetAwardBox::GetAwardBox(const Json& options) : ViewStatic(options) {
    loadCCB("ccb/views/GetAwardBox.ccbi");
    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) { static_cast<GetAwardBox&>(self).close(); });
    if (const auto light = getNode("light_sp"))
        light->runAction(platform::RepeatForever::create(platform::RotateBy::create(3, 360)));
    list_ = TableListView::replaceCCB(getNode<platform::ScrollView>("scroll"));
    if (list_) {
        list_->setRowCells(4);
        list_->setOffset(0);
    }
}

void GetAwardBox::loadInfo(const Json& items) {
    // A layout without the "scroll" node leaves no list, and the box then stays open without
    // rewards.
    if (!list_) return;
    list_->load(items.is_array() ? items : Json::array(), [](const Json& item, int, platform::TableView&) {
        auto cell = platform::Node::create();
        cell->setContentSize({kCellWidth, kCellHeight});
        auto icon = CCBLayer::create<Article>(item);
        icon->setAnchorPoint({0.5, 0.5});
        // With the anchor in its middle, the icon is centred at (50, 60) in the cell of 100 by
        // 120.
        icon->setPosition({kCellWidth / 2, kCellHeight / 2});
        cell->addChild(icon);
        return cell;
    });
}

}  // namespace qz
