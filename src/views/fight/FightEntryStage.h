#pragma once

#include <string>
#include <vector>

#include "platform/scene/Geometry.h"
#include "platform/scene/Node.h"
#include "views/fight/FightEntryFighter.h"

namespace qz::fight {

class FightMapView;
class FightMapJinView;

// What a wave's entry asks of the battle view (the battle view implements it and owns the entry).
class FightEntryStage {
public:
    virtual ~FightEntryStage() = default;
    // `map_layer1`, which carries every delay of the view, so pausing the map holds them.
    virtual platform::Node& delayLayer() = 0;
    // The background views; null when the view was made without a map.
    virtual FightMapView* mapView() = 0;
    virtual FightMapJinView* mapJinView() = 0;
    // Each side's fighters in the order they were placed, pets included.
    virtual std::vector<FightEntryFighter*> leftArmy() = 0;
    virtual std::vector<FightEntryFighter*> rightArmy() = 0;
    // The marker "npc_pos_1" in the space of the fighters' parent.
    virtual platform::Vec2 firstEnemySlot() = 0;
    // The energy bar at zero width, its number emptied, the skill bar hidden.
    virtual void emptyEnergyBar() = 0;
    // The skill bar, when the own side has a pet.
    virtual void showUI() = 0;
    virtual void onFairyEnergyChange(double energy) = 0;
    virtual void shakeScreen() = 0;
    virtual void playSound(const std::string& name) = 0;
    // An app event with the view as its data.
    virtual void fireAppEvent(const std::string& name) = 0;
};

}  // namespace qz::fight
