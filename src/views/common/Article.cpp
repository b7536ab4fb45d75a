/*
 * Draws an item record into the outlets of one icon widget and turns taps on it into requests for
 * a detail popup. loadInfo completes a copy of the record, plays the sequence and fills the
 * outlets, then sees that a tap listener exists. The tap itself only raises "show_info" on the
 * widget. showInfo adds the binding that carries it on as an application event, so it must follow
 * a load.
 */
#include "views/common/Article.h"

#include <memory>

#include "data/Common.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/scene/Label.h"
#include "views/CcbMap.h"
#include "views/common/WidgetArt.h"
#include "views/common/helper.h"

namespace qz {

// The has check lets this be called again without adding a second row.
void Article::registerClass() {
    if (!ccb_map().has("Article")) ccb_map().add<Article>("Article");
}

Article::Article(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    if (options.is_object() && (options.contains("id") || options.contains("baseOutfit.id"))) loadInfo(options);
}

Article& Article::loadInfo(const Json& given, const std::string& sequence) {
    Json r = given.is_object() ? given : Json::object();
    // The outfit's id wins over an id given beside it, while lapNum is used only when there is no
    // count: {id: 5, lapNum: 3} is drawn with count 3.
    if (r.contains("baseOutfit.id")) r["id"] = r["baseOutfit.id"];
    if (!r.contains("count") && r.contains("lapNum")) r["count"] = r["lapNum"];
    r = WidgetArt::completed(std::move(r), {{"quality", 2}, {"count", 1}, {"name", ""}});
    record = r;
    id = r["id"];
    runAnimation(sequence.empty() ? "info" : sequence);

    WidgetArt::showIcon(*this, "sp", WidgetArt::configIcon(id));
    WidgetArt::setText(*this, "txt", WidgetArt::text(r["count"]));
    WidgetArt::show(*this, "bd", WidgetArt::frame("ui/bds/weaponbox_", "aabcdd", r["quality"]));
    if (const auto name = getNode<platform::Label>("name_txt")) {
        name->setString(WidgetArt::text(r["name"]));
        WidgetArt::nameColor(*name, r["quality"]);
    }
    WidgetArt::show(*this, "mark_sp", WidgetArt::kindMark(id));

    bindTap();
    return *this;
}

// One tap listener for the widget's life, however often it is loaded. A record given to the
// constructor is drawn before the node is shared, so its tap waits for the node to enter.
void Article::bindTap() {
    if (tapBound_ || weak_from_this().expired()) return;
    tapBound_ = true;
    NodeExt(*this).listenTap([this] { trigger("show_info"); });
}

void Article::onNodeEnter() {
    if (record.is_object()) bindTap();
    CCBView::onNodeEnter();
}

void Article::hideName() {
    WidgetArt::setVisible(*this, "name_txt", false);
}

void Article::hideNum() {
    WidgetArt::setVisible(*this, "txt", false);
}

std::string Article::appEventOf(const std::string& type) {
    // An empty name means no popup. Fragments share the popup of the whole item, and a type not
    // named here falls through to the equipment popup.
    if (type == "none") return "";
    if (type == "nature") return "showNatureInfo";
    if (type == "treasure" || type == "treasure_fragment") return "showTreasureInfo";
    if (type == "mercenary" || type == "mercenary_fragment") return "showGuardInfo";
    return "showEquipInfo";
}

void Article::showInfo() {
    if (!record.is_object()) {
        printLog("WARN", "Article:showInfo before loadInfo: nothing to show");
        return;
    }
    const common::ShowTypeInfo info = common::getShowTypeInfoOfReward(record);
    const std::string event = appEventOf(info.type);
    // The earlier route goes first, so repeated calls still give one application event per tap.
    // The new one holds its own event name and record: a later loadInfo changes the picture, but
    // the popup only after showInfo runs again.
    if (infoRoute_) unbind("show_info", infoRoute_);
    infoRoute_ = bind("show_info", [event, shown = info.record] {
        if (event.empty()) return;
        const auto app = App::current();
        if (!app) {
            printLog("WARN", "no application object for %s", event);
            return;
        }
        app->emit(event, shown);
    });
}

}  // namespace qz
