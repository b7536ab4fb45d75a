/*
 * Shows one star chest of a chapter and lets the player claim it. The popup stores only the live
 * chapter and the chest's position, and chest() reads the entry afresh for every draw and claim,
 * so no copy can go stale. The claim button sends the request through the chapter record; the
 * record's events then refresh the popup and play the claim animation.
 */
#include "views/dungeon/DungeonRewardTip.h"

#include <string>

#include "lib/App.h"
#include "lib/Log.h"
#include "models/LevelChapterModels.h"
#include "models/ModelReply.h"
#include "views/common/helper.h"
#include "views/dungeon/DungeonViewHelper.h"

namespace qz {

namespace {

constexpr const char* kTag = "DUNGEON";

}  // namespace

std::shared_ptr<DungeonRewardTip> DungeonRewardTip::open(const std::shared_ptr<LevelChapterModels>& chapter,
                                                         int position) {
    if (!chapter) return nullptr;
    const Json chests = chapter->getAwards();
    // Positions count from 1: with three chests, 1 to 3 pass, while 0 and 4 are logged and
    // refused.
    if (position < 1 || position > static_cast<int>(chests.size())) {
        printLog(kTag, "chapter %s has no chest %d: not opened", chapter->id().dump(),
                 static_cast<long long>(position));
        return nullptr;
    }
    return createWithMask({{"record", chapter->attributes()}, {"id", position}});
}

DungeonRewardTip::DungeonRewardTip(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    if (options.is_object()) {
        if (options.contains("record")) record = LevelChapterModels::exists(options["record"].value("id", Json()));
        // A missing id becomes 0, which chest() treats as no chest.
        position = static_cast<int>(ModelReply::numberOr(options.value("id", Json(0))));
    }
    setHandler("get_btn", [](BaseClass& self, platform::Node&) {
        auto& tip = static_cast<DungeonRewardTip&>(self);
        // Looked up at the tap, so the id sent belongs to the chest as it stands then.
        const Json found = tip.chest();
        if (tip.record && !found.is_null()) tip.record->getInstanceAward(found["id"]);
    });
    setHandler("close_btn", [](BaseClass& self, platform::Node&) {
        auto& tip = static_cast<DungeonRewardTip&>(self);
        tip.emit("close");
        tip.remove();
    });
    loadInfo();
}

void DungeonRewardTip::onNodeEnter() {
    ViewStatic::onNodeEnter();
    // Keeps the listeners from being added again when the popup re-enters the scene.
    if (bound_ || !record) return;
    bound_ = true;
    listenTo(*record, "change", [this] { loadInfo(); });
    listenTo(*record, "get_award", [this] { onGetAward(); });
}

Json DungeonRewardTip::chest() const {
    if (!record) return nullptr;
    const Json chests = record->getAwards();
    if (position < 1 || position > static_cast<int>(chests.size())) return nullptr;
    return chests[position - 1];
}

void DungeonRewardTip::loadInfo() {
    const Json found = chest();
    // Enabled exactly for a chest earned and not yet claimed.
    DungeonViewHelper::setEnabled(*this, "get_btn",
                                  !found.is_null() && found["active"] == true && found["opened"] == false);
    // A position without a chest gives an empty list, which hides the slots instead of leaving old
    // icons in them.
    const Json items = found.is_null() ? Json::array()
                                       : DungeonViewHelper::rewardItems(found["reward"], "chest " + found["id"].dump());
    DungeonViewHelper::fillSlots(*this, "item", kSlots, items);
}

void DungeonRewardTip::onGetAward() {
    // The animation is only decoration: an Error from it is logged and goes no further than this
    // handler.
    try {
        helper::playVfxOnCenter(*this, "GIFT_GET_DONE", std::nullopt, kFrameDelay);
    } catch (const Error& e) {
        printLog(kTag, "no claim animation: %s", std::string(e.what()));
    }
}

}  // namespace qz
