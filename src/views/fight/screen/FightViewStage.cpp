/*
 * Lets a wave's entry act on the battle screen: node lookups, maps, armies and fairy energy go to
 * the FightView held by reference, while shaking, sound and events go to shared helpers. The stage
 * holds nothing but that reference, so each call sees the view as it is at that moment.
 */
#include "views/fight/screen/FightViewStage.h"

#include "lib/App.h"
#include "lib/Music.h"
#include "platform/scene/Label.h"
#include "views/fight/FightMapJinView.h"
#include "views/fight/FightMapView.h"
#include "views/fight/VfxHelper.h"
#include "views/fight/screen/FightView.h"

namespace qz {

namespace {

// Borrowed pointers, in the army's order: they come out of the fighters' own smart pointers, so
// the list is good only while those entries live.
std::vector<fight::FightEntryFighter*> entries(const std::vector<FightView::Fighter>& army) {
    std::vector<fight::FightEntryFighter*> out;
    out.reserve(army.size());
    for (const auto& f : army) out.push_back(f.entry.get());
    return out;
}

}  // namespace

platform::Node& FightViewStage::delayLayer() {
    return *view_.getNode("map_layer1");
}

fight::FightMapView* FightViewStage::mapView() {
    return view_.mapView.get();
}

fight::FightMapJinView* FightViewStage::mapJinView() {
    return view_.mapJinView.get();
}

std::vector<fight::FightEntryFighter*> FightViewStage::leftArmy() {
    return entries(view_.leftArmy);
}

std::vector<fight::FightEntryFighter*> FightViewStage::rightArmy() {
    return entries(view_.rightArmy);
}

platform::Vec2 FightViewStage::firstEnemySlot() {
    return view_.getNode("npc_pos_1")->getPosition();
}

// Only the width drops to 0; the height is read back, so the bar keeps its shape when it grows
// again. The label may be absent from the layout, the bar and the toolbar may not.
void FightViewStage::emptyEnergyBar() {
    auto bar = view_.getNode("energy_bar");
    bar->setContentSize(0, bar->getContentSize().height);
    if (auto txt = view_.getNode<platform::Label>("energy_rate_txt")) txt->setString("");
    view_.getNode("toolbar")->setVisible(false);
}

void FightViewStage::showUI() {
    view_.showUI();
}

void FightViewStage::onFairyEnergyChange(double energy) {
    view_.onFairyEnergyChange(energy);
}

void FightViewStage::shakeScreen() {
    fight::VfxHelper::shakeScreen();
}

void FightViewStage::playSound(const std::string& name) {
    Music::play(name);
}

void FightViewStage::fireAppEvent(const std::string& name) {
    // Without a current application the event is dropped. A listener has to cast the argument to
    // exactly FightView*, the type stored in the std::any.
    if (const auto bus = App::current()) bus->trigger(name, Args{std::any(&view_)});
}

}  // namespace qz
