/*
 * Adds up the coins of a reward string and shows the other items, then picks the timeline by which
 * of the two kinds turned up. A record that cannot be parsed is logged and treated as empty, so
 * the window still opens and can be confirmed.
 */
#include "views/dungeonEvent/RobAwardView.h"

#include <cmath>

#include "data/Common.h"
#include "lib/Log.h"
#include "platform/scene/Label.h"
#include "views/common/Article.h"

namespace qz {

RobAwardView::RobAwardView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    Json items = Json::array();
    try {
        const Json parsed = common::parseRewardItems(fields().value("record", Json("")));
        if (parsed.is_array()) items = parsed;
    } catch (const Error& e) {
        printLog("ERR", "rob reward not shown: %s", std::string(e.what()));
    }
    // Coin entries of 200 and 300 beside one other item give "500" and "CoinAndObject". With
    // nothing to show, the text is "0" and the timeline "OnlyCoin".
    double coins = 0;
    bool objects = false;
    for (const Json& item : items) {
        if (item.value("key", Json()) == Json("coin")) {
            coins += item.value("count", Json(0)).is_number() ? item["count"].get<double>() : 0;
            continue;
        }
        objects = true;
        if (auto reward = getNode<Article>("reward")) reward->loadInfo(item);
    }
    if (auto silver = getNode<platform::Label>("silver"))
        silver->setString(std::to_string(static_cast<long long>(std::floor(coins))));
    if (auto tip = getNode<platform::Label>("tip")) tip->setString(fields().value("tip", std::string()));
    timeline_ = objects ? (coins > 0 ? "CoinAndObject" : "OnlyObject") : "OnlyCoin";
    runAnimation(timeline_);
    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) {
        auto& view = static_cast<RobAwardView&>(self);
        view.emit("close");
        view.remove();
    });
}

}  // namespace qz
