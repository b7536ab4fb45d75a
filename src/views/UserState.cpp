/*
 * Fills the labels of the currency bar from the current role and from optional hooks.
 * updateRoleInfo runs once in the constructor and then on a repeating timer that starts when the
 * bar first enters a scene, while token counts also arrive through an event. The other setters
 * write one label directly, and a label the layout lacks is skipped.
 */
#include "views/UserState.h"

#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Log.h"
#include "platform/scene/Label.h"
#include "views/CcbMap.h"
#include "views/ScreenHooks.h"

namespace qz {

namespace {

RecordPtr currentRole() {
    // A current App has the last word: even when it has no role, the hook is not asked.
    if (auto a = App::current()) return a->curRole();
    const auto& hook = AppHooks::shared().curRole;
    return hook ? hook() : nullptr;
}

// A record value as the bar shows it: whole numbers without a fraction.
std::string text(const Json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // A float equal to its whole part loses the fraction, so 3.0 shows as 3 while 2.5 goes
        // through dump.
        if (d == static_cast<double>(static_cast<long long>(d))) return std::to_string(static_cast<long long>(d));
        return value.dump();
    }
    if (value.is_string()) return value.get<std::string>();
    // Null, boolean, array and object values end up here.
    return "0";
}

}  // namespace

void UserState::registerClass() {
    // The check lets this be called again without adding a second row.
    if (!ccb_map().has("UserState")) ccb_map().add<UserState>("UserState");
}

UserState::UserState(const Json& options) : CCBView(options) {
    loadCCB("ccb/views/UserState.ccbi");
    setHandler("add_coin_btn", [](BaseClass& self, platform::Node&) { static_cast<UserState&>(self).onAddCoin(); });
    updateRoleInfo();
    const auto& shop = ScreenHooks::shared().secretShopEvents;
    // An unset hook and one that returns null both end in the log line. The subscription is tried
    // only here, so a hook filled later gives this bar no events, though the timer still polls
    // secretShopTokenNum.
    if (EventSource* source = shop ? shop() : nullptr) {
        listenTo(*source, "setTokenNum", [this](BaseClass&, const Args& args) {
            // The empty braces fill the emitter slot that setTokenNum ignores.
            setTokenNum({}, arg<long long>(args, 0, "setTokenNum", "count"));
        });
    } else {
        printLog("VIEW", "the secret shop (SecretShopModels) is not available yet: no token count");
    }
}

void UserState::onNodeEnter() {
    // A node action, started once the node is shared: it runs while the bar is on a running scene
    // and ends with it.
    if (!refreshing_) {
        refreshing_ = true;
        NodeExt(*this).schedule([this] { updateRoleInfo(); }, kRefreshInterval);
    }
    CCBView::onNodeEnter();
}

void UserState::setText(const char* outlet, const std::string& value) {
    if (auto label = getNode<platform::Label>(outlet)) label->setString(value);
}

void UserState::updateRoleInfo() {
    // Without a role these labels keep their last text.
    if (RecordPtr role = currentRole()) {
        setText("silver_coin_txt", text(role->get("coin")));
        setText("coin_txt", text(role->get("userMoney")));
        // Current and maximum share one label: 30 of 120 reads "30/120".
        setText("strength_txt", text(role->get("physical")) + "/" + text(role->get("max_physical")));
        setText("endurance_txt", text(role->get("power")) + "/" + text(role->get("max_power")));
        setText("hunyu_txt", text(role->get("hunyu")));
    }
    if (const auto& count = ScreenHooks::shared().outfitCount) {
        setText("take_txt", std::to_string(count(kDetectorItem)));
    }
    if (const auto& tokens = ScreenHooks::shared().secretShopTokenNum) {
        // With no count reported, the label keeps what an event or setTokenNum last wrote.
        if (auto n = tokens()) setText("token_num_txt", std::to_string(*n));
    }
}

void UserState::setTokenNum(const std::any&, long long n) {
    setText("token_num_txt", std::to_string(n));
}

void UserState::setOutfitNum(const std::any&, long long n) {
    setText("outfit_num_txt", std::to_string(n));
}

void UserState::setStars(long long n) {
    setText("star_txt", std::to_string(n));
}

void UserState::onAddCoin() {
    const auto& open = ScreenHooks::shared().openVipRecharge;
    if (open) {
        open();
    } else {
        printLog("VIEW", "the VIP screen (VipView) is not available yet: no recharge page");
    }
}

}  // namespace qz
