/*
 * Lists up to four dungeon levels that yield an item and sends the player to the one tapped.
 * show() looks the sources up by the item's id and builds the popup only when there are some; the
 * constructor then pairs source i with the outlets box_i and pos_i. Whether a source is open is
 * decided once, while the popup is built, through the dungeon hooks. An open box gets a tap
 * listener that ends in jump(), and a locked one is greyed and gets none.
 */
#include "views/shared/SourceView.h"

#include "data/Common.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/scene/Label.h"
#include "views/ScreenHooks.h"
#include "views/common/Article.h"
#include "views/common/ColorUtil.h"
#include "views/common/helper.h"

namespace qz {

namespace {

// Chapter and level names may come as strings or numbers; both become text, and a missing field or
// another type becomes "".
std::string textOf(const Json& record, const char* field) {
    const auto it = record.is_object() ? record.find(field) : record.end();
    if (it == record.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    return it->is_number() ? numberText(it->get<double>()) : "";
}

}  // namespace

std::shared_ptr<SourceView> SourceView::show(const Json& item) {
    // An item that is no object is looked up with a null id.
    const Json infos = common::getNatureSourceById(item.is_object() ? item.value("id", Json()) : Json());
    if (!infos.is_array() || infos.empty()) return nullptr;
    return createWithMask(Json{{"infos", infos}, {"item", item}});
}

SourceView::SourceView(const Json& options) : ViewStatic(options) {
    // Has to come before loadCCB, which builds the embedded icon from its registered class.
    Article::registerClass();  // the layout embeds the icon
    loadCCB("views/SourceView.ccbi");
    setHandler("close_btn", [](BaseClass& self, platform::Node&) { static_cast<SourceView&>(self).close(); });
    const Json item = fields().value("item", Json::object());
    const Json infos = fields().value("infos", Json::array());
    if (const auto name = getNode<platform::Label>("name")) {
        name->setString(textOf(item, "name"));
        if (item.contains("quality") && item["quality"].is_number())
            helper::updateNameColor(*name, item["quality"].get<int>());
    }
    if (const auto icon = getNode<Article>("icon")) {
        icon->loadInfo(item);
        icon->hideName();
        icon->hideNum();
    }

    const auto& hooks = ScreenHooks::shared();
    if (!hooks.dungeonIsLock || !hooks.dungeonGotoIt)
        printLog("VIEW", "the dungeon map (DungeonMapView) is not available yet: every source is locked");
    const std::size_t count = infos.is_array() ? infos.size() : 0;
    for (int i = 1; i <= kBoxes; ++i) {
        const auto box = getNode("box_" + std::to_string(i));
        const auto label = getNode<platform::Label>("pos_" + std::to_string(i));
        if (!box) continue;
        // Boxes count from 1 and sources from 0. With two sources, boxes 1 and 2 use infos[0] and
        // infos[1], while 3 and 4 are hidden; a fifth source would have no box.
        if (static_cast<std::size_t>(i) > count) {
            box->setVisible(false);
            continue;
        }
        box->setVisible(true);
        const Json source = infos[static_cast<std::size_t>(i - 1)];
        const std::string where = textOf(source, "chapter_name") + "-" + textOf(source, "level_name");
        // Both hooks are tested before dungeonIsLock is called, because calling an empty
        // std::function throws. If either is unset, the source counts as locked.
        const bool open =
            hooks.dungeonIsLock && hooks.dungeonGotoIt &&
            !hooks.dungeonIsLock(source.value("chapter_id", Json()), source.value("level_sequence", Json()));
        if (open) {
            // The source is captured by value, as the loop's copy is gone by the time of the tap.
            NodeExt(*box).listenTap([this, source] { jump(source); });
            if (label) label->setString(where);
        } else {
            if (label) label->setString(where + kLocked);
            ColorUtil::addGrays(*box);
        }
    }
}

void SourceView::jump(const Json& source) {
    if (jumped_) return;
    // Set before the hook runs, so a second tap arriving during the change of screen already finds
    // it.
    jumped_ = true;
    const auto& gotoIt = ScreenHooks::shared().dungeonGotoIt;
    if (gotoIt) gotoIt(source.value("chapter_id", Json()), source.value("level_sequence", Json()));
    close();
}

}  // namespace qz
