#pragma once

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The role's level-up: old and new level and endurance, the leader's stats now and after the
// levels gained, and the functions the new level unlocks. Opened at the order RoleUpBox.
class RoleUpgradeBox : public ViewStatic<RoleUpgradeBox> {
    QZ_CLASS(RoleUpgradeBox, CCBView)

    static constexpr double kEffectHeight = 130;

    static std::shared_ptr<RoleUpgradeBox> open(const Json& roleAttrs, double level);

    // Options: `roleAttrs` (the role's fields before the level-up: `level`, `power`) and `level`.
    explicit RoleUpgradeBox(const Json& options = Json::object());

    // The endurance shown for the new level: levels above 10 each add SYS_ROLE_ENERGY_LEVELUP.
    static double energyAfter(double oldPower, double oldLevel, double newLevel);
    void close() { remove(); }

    void onNodeCleanup() override;
};

}  // namespace qz
