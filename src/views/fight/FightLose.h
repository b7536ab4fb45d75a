#pragma once

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The defeat dialog of a device fight: the line-up's strength stars and the shortcuts to the four
// cultivation screens; "close" on confirm or a shortcut (whose app event follows), "again" on the
// again button (hidden with `no_again`).
class FightLose : public ViewStatic<FightLose> {
    QZ_CLASS(FightLose, CCBView)

    static constexpr const char* kLayout = "ccb/views/fight/FightLose.ccbi";

    explicit FightLose(const Json& options = Json::object());

private:
    void choose(const char* event, const char* appEvent = nullptr);
};

}  // namespace qz
