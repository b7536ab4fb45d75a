/*
 * Shows the damage and prestige of one boss fight, both passed in by the caller. The button and
 * the mask only raise "close"; the listener bound in open() does the closing, so other listeners
 * of that event, such as the boss page's, hear of either way out.
 */
#include "views/worldBoss/BossAwardView.h"

#include "lib/Log.h"
#include "platform/scene/Label.h"
#include "views/common/WidgetArt.h"

namespace qz {

std::shared_ptr<BossAwardView> BossAwardView::open(const Json& lastHp, const Json& lastAward) {
    // The listener is stored on the view itself, so it holds a weak pointer; a shared one would
    // make the view keep itself alive.
    auto view = createWithMask({{"lastHp", lastHp}, {"lastAward", lastAward}});
    // The mask's tap raises "close" on the view: it closes as its button does.
    std::weak_ptr<BossAwardView> weak = view;
    view->bind("close", [weak] {
        if (const auto v = weak.lock()) v->close();
    });
    return view;
}

BossAwardView::BossAwardView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    const Json lastHp = fields().value("lastHp", Json());
    // Null means no damage was recorded for the fight and is shown as "0".
    if (const auto damage = getNode<platform::Label>("total_damage"))
        damage->setString(lastHp.is_null() ? "0" : WidgetArt::text(lastHp));
    if (const auto fame = getNode<platform::Label>("fame"))
        fame->setString(WidgetArt::text(fields().value("lastAward", Json())));
    setHandler("close_btn", [](BaseClass& self, platform::Node&) { static_cast<BossAwardView&>(self).emit("close"); });
}

void BossAwardView::close() {
    // "close" can be raised more than once, by button and mask; the flag lets remove() run a
    // single time.
    if (closed_) return;
    closed_ = true;
    remove();
}

}  // namespace qz
