/*
 * Turns one JSON record of goods into a row of the exchange list. The constructor fills gaps in
 * the record first, then loads the layout and writes to each outlet it finds, passing over those
 * the layout lacks. Taps on the icon and the button leave as events that carry the completed
 * record, so the screen that created the row decides what happens.
 */
#include "views/arena/ArenaExchangeItem.h"

#include "lib/Log.h"
#include "models/ModelRequest.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "views/common/Article.h"
#include "views/common/WidgetArt.h"
#include "views/common/helper.h"

namespace qz {

namespace {

// A key holding null counts as missing.
bool present(const Json& row, const char* key) {
    return row.contains(key) && !row[key].is_null();
}

}  // namespace

// The first key present wins, even at zero: day_times 0 with life_times 5 gives 0.
int ArenaExchangeItem::limitOf(const Json& row) {
    if (present(row, "day_times")) return static_cast<int>(ModelRequest::number(row["day_times"]));
    if (present(row, "life_times")) return static_cast<int>(ModelRequest::number(row["life_times"]));
    return 0;
}

ArenaExchangeItem::ArenaExchangeItem(const Json& rowIn, const std::string& modeIn)
    : row(rowIn.is_object() ? rowIn : Json::object()), mode(modeIn) {
    static const Json kDefaults = {{"intro", "INTRO"}, {"name", "NAME"}, {"price", 1}};
    // The gaps are filled in the member itself, so the record sent with the events has these
    // values too.
    for (const auto& [key, value] : kDefaults.items())
        if (!present(row, key.c_str())) row[key] = value;
    loadCCB(kLayout);
    if (mode == "person") runAnimation("person");
    const Json reward = row.value("reward", Json());
    if (const auto name = getNode<platform::Label>("name_txt")) {
        name->setString(WidgetArt::text(row["name"]));
        if (reward.is_object() && reward.contains("quality")) {
            try {
                // A quality the helper rejects with an Error costs the row its name colour and
                // nothing else.
                helper::updateNameColor(*name, static_cast<int>(ModelRequest::number(reward["quality"])));
            } catch (const Error& e) {
                printLog("ARENA", "name colour not set: %s", std::string(e.what()));
            }
        }
    }
    if (const auto price = getNode<platform::Label>("prestige_txt")) price->setString(WidgetArt::text(row["price"]));
    if (const auto limit = getNode<platform::Sprite>("limit_txt_sp")) {
        if (present(row, "day_times"))
            limit->setTexture("ui/word/jinrikeduihuan.png");
        else if (present(row, "life_times"))
            limit->setTexture("ui/word/xiangou.png");
    }
    if (const auto times = getNode<platform::Label>("times_txt")) times->setString(std::to_string(limitOf(row)));
    if (const auto button = getNode<platform::ControlButton>("exchange_btn"))
        button->setEnabled(!row.value("lock", false));
    if (const auto icon = getNode<Article>("icon_box")) {
        if (reward.is_object()) icon->loadInfo(reward, "icon_only");
        icon->bind("show_info", [this] { emit("show_info", row); });
    }
    // The growth text stands in for the intro here; the intro outlet is left untouched in this
    // mode.
    if (mode == "person") {
        if (const auto grow = getNode<platform::Label>("grow_txt"))
            grow->setString(reward.is_object() ? WidgetArt::text(reward.value("grow", Json())) : "");
    } else if (const auto intro = getNode<platform::Label>("intro_txt")) {
        intro->setString(WidgetArt::text(row["intro"]));
    }
    setHandler("exchange_btn", [](BaseClass& self, platform::Node&) {
        // Works on the item passed in, so the handler needs no captured pointer.
        auto& item = static_cast<ArenaExchangeItem&>(self);
        item.emit("on_exchange", item.row);
    });
}

}  // namespace qz
