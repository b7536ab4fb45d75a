/*
 * Puts the abstract FightEntryStage in front of the battle screen, so the code that brings a wave
 * in can work without knowing the screen class. FightView is only declared here, which keeps its
 * header out of the files that include this one.
 */
#pragma once

#include <string>
#include <vector>

#include "views/fight/FightEntryStage.h"

namespace qz {

class FightView;

// The battle screen as a wave's entry sees it.
class FightViewStage : public fight::FightEntryStage {
public:
    explicit FightViewStage(FightView& view) : view_(view) {}

    platform::Node& delayLayer() override;
    fight::FightMapView* mapView() override;
    fight::FightMapJinView* mapJinView() override;
    std::vector<fight::FightEntryFighter*> leftArmy() override;
    std::vector<fight::FightEntryFighter*> rightArmy() override;
    platform::Vec2 firstEnemySlot() override;
    void emptyEnergyBar() override;
    void showUI() override;
    void onFairyEnergyChange(double energy) override;
    void shakeScreen() override;
    void playSound(const std::string& name) override;
    void fireAppEvent(const std::string& name) override;

private:
    // Not owned: the view has to outlive this stage.
    FightView& view_;
};

}  // namespace qz
