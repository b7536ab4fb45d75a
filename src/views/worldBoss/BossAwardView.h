#pragma once

#include "views/ViewStatic.h"

namespace qz {

// The popup after a replayed boss attack: the damage of that fight and the prestige it won. Its
// close button, or a tap on the dimmed area, raises "close" and closes it.
class BossAwardView : public ViewStatic<BossAwardView> {
    QZ_CLASS(BossAwardView, CCBView)

    static constexpr const char* kLayout = "ccb/views/worldBoss/BossAwardView.ccbi";

    // {parent}: the boss page, read for `lastHp` and `lastAward`.
    static std::shared_ptr<BossAwardView> open(const Json& lastHp, const Json& lastAward);

    explicit BossAwardView(const Json& options = Json::object());

    void close();

private:
    bool closed_ = false;
};

}  // namespace qz
