#pragma once

#include <memory>
#include <vector>

#include "platform/scene/Node.h"
#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The victory dialog of a device fight: the award, the experience bar, the prizes dropping in one
// after another; "close" on confirm, "again" on the again button (hidden with `no_again`).
class FightWin : public ViewStatic<FightWin> {
    QZ_CLASS(FightWin, CCBView)

    static constexpr const char* kLayout = "ccb/views/fight/FightWin.ccbi";
    static constexpr int kMaxItems = 9;

    explicit FightWin(const Json& options = Json::object());

    // The fill of the experience bar for the role's level and cumulative experience, 0 to 1.
    static double expRatio(double level, double exp);

    // The item widgets shown, in order.
    std::vector<platform::NodePtr> rewards;

private:
    void choose(const char* event);
};

}  // namespace qz
