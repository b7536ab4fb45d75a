/*
 * Shows the current role's figures in a panel and keeps them fresh. The constructor loads the
 * layout, ties the buttons to sound, gift code and announcement, and fills the panel once;
 * entering the scene starts a timer that calls updateInfo again and again. updateInfo reads the
 * role, the user and the optional functions in ScreenHooks, and writes to the outlets the layout
 * has. A hook that is not set is logged once and its part of the panel is left alone.
 */
#include "views/shared/RoleInfoView.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/NodeExt.h"
#include "models/RoleModels.h"
#include "platform/scene/Label.h"
#include "platform/ui/ControlButton.h"
#include "views/ScreenHooks.h"
#include "views/common/CardHead.h"
#include "views/common/ColumnarBar.h"
#include "views/common/helper.h"
#include "views/shared/GiftCodeView.h"
#include "views/shared/NoticeView.h"

namespace qz {

namespace {

// Rounds down, so 12.9 shows as "12"; a value that is no number, null included, shows as "0".
std::string whole(const Json& value) {
    return value.is_number() ? std::to_string(static_cast<long long>(std::floor(value.get<double>()))) : "0";
}

}  // namespace

RoleInfoView::RoleInfoView(const Json& options) : ViewStatic(options) {
    // The layout embeds the head and the bar.
    CardHead::registerClass();
    ColumnarBar::registerClass();
    loadCCB("ccb/views/RoleInfoView.ccbi");
    setHandler("view_close_btn", [](BaseClass& self, platform::Node&) { static_cast<RoleInfoView&>(self).close(); });
    setHandler("audio_btn", [](BaseClass& self, platform::Node&) {
        Music::setEnabled(!Music::isEnabled());
        static_cast<RoleInfoView&>(self).updateSoundTitle();
    });
    setHandler("cdkey_btn", [](BaseClass&, platform::Node&) { GiftCodeView::createWithMask(); });
    setHandler("announcement_btn", [](BaseClass&, platform::Node&) { NoticeView::show(true); });
    updateSoundTitle();
    updateInfo();
}

void RoleInfoView::onNodeEnter() {
    // A node action, started once the panel is shared; it ends when the panel is removed.
    if (!refreshing_) {
        refreshing_ = true;
        NodeExt(*this).schedule([this] { updateInfo(); }, kRefreshInterval);
    }
    CCBView::onNodeEnter();
}

double RoleInfoView::barRatio(double have, double need) {
    // Dividing by a need of 0 gave no number at all.
    return need > 0 ? have / need : 1;
}

std::string RoleInfoView::timeText(double seconds) {
    // Zero, negative and not-a-number inputs all become 0, and the cap keeps the cast in range.
    // 3725 seconds give 01:02:05; hours are not wrapped into days.
    const auto s = seconds > 0 ? static_cast<long long>(std::min(seconds, 9.0e15)) : 0LL;
    return format("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

void RoleInfoView::setText(const char* outlet, const std::string& text) {
    if (auto label = getNode<platform::Label>(outlet)) label->setString(text);
}

void RoleInfoView::updateSoundTitle() {
    if (auto button = getNode<platform::ControlButton>("audio_btn"))
        button->setTitleForState(Music::isEnabled() ? "声音开" : "声音关", platform::ControlState::Normal);
}

void RoleInfoView::notAvailable(const char* what) {
    // updateInfo runs on a timer, so without this list the same line would be logged at each
    // refresh.
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.emplace_back(what);
    printLog("VIEW", "%s is not available yet", std::string(what));
}

void RoleInfoView::updateInfo() {
    const auto role = RoleModels::curRole();
    // Without a role the labels keep what they showed before.
    if (!role) return;
    setText("phy_txt", whole(role->get("physical")) + "/" + whole(role->get("max_physical")));
    setText("endu_txt", whole(role->get("power")) + "/" + whole(role->get("max_power")));
    const auto [have, base] = role->getCurLevelHaveExp();
    // Both figures count from the start of the level: with a base of 100 and the next level at 300
    // the need is 200, and 50 gained shows as 50/200 with the bar at 0.25.
    const double need = role->getUpLevelExp() - base;
    setText("exp_txt", whole(Json(have)) + "/" + whole(Json(need)));
    if (auto bar = getNode<ColumnarBar>("bar")) bar->setBar(barRatio(have, need));
    setText("lv_txt", whole(role->get("level")));
    const RecordPtr user = app().user();
    setText("vip_txt", whole(user ? user->get("vipLv") : Json(0)));
    setText("golden_txt", whole(role->get("userMoney")));
    setText("sliver_txt", whole(role->get("coin")));
    setText("lq_txt", whole(role->get("reiki")));
    setText("hy_txt", whole(role->get("hunyu")));
    setText("fame_txt", whole(role->get("prestige")));

    const auto& hooks = ScreenHooks::shared();
    if (hooks.fightPower) {
        setText("comat_txt", whole(Json(hooks.fightPower())));
    } else {
        notAvailable("the team's power (EmbattleModels)");
    }
    // Stays empty without the hook, and then neither the head nor the name's colour is touched.
    std::optional<Json> leader;
    if (hooks.leaderCard) {
        leader = hooks.leaderCard();
    } else {
        notAvailable("the leader card (GuardModels)");
    }
    if (const auto head = getNode<CardHead>("head"); head && leader) {
        head->loadInfo(*leader);
        head->hideLv();
    }
    if (auto name = getNode<platform::Label>("head_name_txt")) {
        name->setString(role->get("name", "").is_string() ? role->get("name", "").get<std::string>() : "");
        if (leader && leader->contains("quality") && (*leader)["quality"].is_number())
            helper::updateNameColor(*name, (*leader)["quality"].get<int>());
    }

    for (const auto& [times, next, full] : {std::tuple{role->getPhysicalTimes(), "phy_reco_txt", "phy_full_txt"},
                                            std::tuple{role->getPowerTimes(), "endu_reco_txt", "endu_full_txt"}}) {
        // A missing time counts as 0 and shows as 00:00:00.
        setText(next, timeText(times.value("to_one_time", 0.0)));
        setText(full, timeText(times.value("to_max_time", 0.0)));
    }
}

}  // namespace qz
