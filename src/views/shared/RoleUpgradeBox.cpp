/*
 * Fills the level-up popup once, in its constructor, and does not update it afterwards. open()
 * packs the attributes from before the level-up and the new level into the options, and the
 * constructor reads them back through fields(). The leader's data comes from ScreenHooks in two
 * steps: the current card first, then the raised stats, asked for only when a card was returned. A
 * hook that is not set costs a log line and leaves its part of the popup blank. When the node is
 * cleaned up, the application is told to show the unlocked functions.
 */
#include "views/shared/RoleUpgradeBox.h"

#include <cmath>

#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "platform/scene/Label.h"
#include "views/ScreenHooks.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/helper.h"

namespace qz {

namespace {

// A record that is no object, a missing field and a field that is no number all give 0. Both
// failing cases end at record.end(), so one comparison covers them.
double numberField(const Json& record, const char* name) {
    const auto it = record.is_object() ? record.find(name) : record.end();
    return it != record.end() && it->is_number() ? it->get<double>() : 0;
}

std::string floored(double value) {
    return std::to_string(static_cast<long long>(std::floor(value)));
}

}  // namespace

std::shared_ptr<RoleUpgradeBox> RoleUpgradeBox::open(const Json& roleAttrs, double level) {
    return createWithMask(Json{{"roleAttrs", roleAttrs}, {"level", level}}, ZOrderConfig::RoleUpBox);
}

// Up to level 10 the old value is returned unchanged. Past it the whole gain counts, including
// levels below 11: from 9 to 11 adds twice the setting, from 9 to 10 nothing.
double RoleUpgradeBox::energyAfter(double oldPower, double oldLevel, double newLevel) {
    if (newLevel <= 10) return oldPower;
    return oldPower + (newLevel - oldLevel) * GameConfig::shared().number("SYS_ROLE_ENERGY_LEVELUP");
}

RoleUpgradeBox::RoleUpgradeBox(const Json& options) : ViewStatic(options) {
    Music::play("levelup");
    loadCCB("ccb/views/RoleUpgradeBox.ccbi");
    setHandler("ok_btn", [](BaseClass& self, platform::Node&) { static_cast<RoleUpgradeBox&>(self).close(); });
    const Json attrs = fields().value("roleAttrs", Json::object());
    const double oldLevel = numberField(attrs, "level");
    const double oldPower = numberField(attrs, "power");
    const double newLevel = numberField(fields(), "level");
    const double gained = newLevel - oldLevel;

    const auto& hooks = ScreenHooks::shared();
    std::optional<Json> leader;
    std::optional<Json> raised;
    if (hooks.leaderCard) {
        leader = hooks.leaderCard();
    } else {
        printLog("VIEW", "the leader card (GuardModels) is not available yet");
    }
    // The preview takes the number of levels gained, not the level reached: from 12 to 14 it is
    // asked for 2.
    if (leader && hooks.leaderLevelUpInfo) {
        raised = hooks.leaderLevelUpInfo(gained);
    } else if (leader) {
        printLog("VIEW", "the leader's level-up preview (GuardModels) is not available yet");
    }

    if (const auto box = getNode("role_active_box")) {
        const double x = box->getContentSize().width / 2;
        // A card without a string "bone" leaves out the figure only; the effect below is still
        // played.
        if (leader && leader->contains("bone") && (*leader)["bone"].is_string()) {
            const auto figure = DragonBonesNode::create("anims", (*leader)["bone"].get<std::string>());
            figure->setPosition({x, 0});
            figure->gotoAndPlay("Stand");
            box->addChild(figure);
        }
        // Behind the figure.
        const auto effect = helper::playVfxOn(*box, "PROTAGONIST_LEVELUP_VFX");
        effect->setPosition({x, kEffectHeight});
        effect->setLocalZOrder(-1);
    }

    const auto text = [this](const char* outlet, const std::string& value) {
        if (auto label = getNode<platform::Label>(outlet)) label->setString(value);
    };
    text("lv_txt", floored(oldLevel));
    text("lv_up_txt", floored(newLevel));
    text("energy_txt", floored(oldPower));
    text("energy_up_txt", floored(energyAfter(oldPower, oldLevel, newLevel)));
    for (const std::string stat : {"hp", "atk", "def", "mdef", "sp"}) {
        // Without a card or a preview the label is emptied, so no text from the layout stays
        // behind. A card that lacks one stat shows "0" for it.
        text((stat + "_txt").c_str(), leader ? floored(numberField(*leader, stat.c_str())) : "");
        text((stat + "_up_txt").c_str(), raised ? floored(numberField(*raised, stat.c_str())) : "");
    }
    // The row is searched by its "lv" column with the new level, so only that level's unlock text
    // appears, even after a gain of several levels.
    const auto row = TableMetaHelper::getRow("role", Json(newLevel), "lv");
    text("unlock_fn_txt",
         row && row->contains("unlock") && (*row)["unlock"].is_string() ? (*row)["unlock"].get<std::string>() : "");
}

// The trigger hangs on the node's cleanup and not on close(), so it does not depend on the button
// being the way out.
void RoleUpgradeBox::onNodeCleanup() {
    // Before the base drops the listeners: the main scene plays the new buildings on it.
    if (const auto application = App::current()) application->trigger("showUnlockedFunctions");
    CCBView::onNodeCleanup();
}

}  // namespace qz
