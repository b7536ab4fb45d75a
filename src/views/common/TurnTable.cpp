/*
 * Runs one draw from a list of reward cells, as chests or as a wheel. loadInfo comes first: it
 * stores the cells, the drawn index and the mode, then prepares the chests' taps or the wheel's
 * icons. A tap leads through openChest and, after a delay, to revealChests; the start button leads
 * to startRotate. Both paths end in the "finish" event. A running action on the table or the
 * pointer serves as the lock against a second start.
 */
#include "views/common/TurnTable.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/EaseOut.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/RotateBy.h"
#include "platform/actions/ScaleBy.h"
#include "platform/actions/Sequence.h"
#include "platform/actions/Spawn.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "views/CcbMap.h"
#include "views/common/Article.h"
#include "views/common/TreasureBox.h"

namespace qz {

void TurnTable::registerClass() {
    if (!ccb_map().has("TurnTable")) ccb_map().add<TurnTable>("TurnTable");
}

TurnTable::TurnTable(const Json& options) : CCBView(options) {
    // The engine sits behind a shared pointer because a std::function has to be copyable; copies
    // of `random` then draw from one sequence instead of repeating each other's numbers.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    random = [engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*engine); };
    loadCCB(kLayout);
    setHandler("start_btn", [](BaseClass& self, platform::Node&) { static_cast<TurnTable&>(self).startRotate(); });
}

TurnTable& TurnTable::loadInfo(const Json& lottery, const std::string& mode) {
    // A lottery without drawnIdx counts as drawing cell 1. An empty cell list is therefore refused
    // as well, since 1 is greater than 0.
    const Json cells = lottery.is_object() && lottery.contains("cellDatas") ? lottery["cellDatas"] : Json::array();
    if (!cells.is_array()) throw Error("TurnTable:loadInfo: cellDatas is no list");
    const Json drawn = lottery.is_object() && lottery.contains("drawnIdx") ? lottery["drawnIdx"] : Json(1);
    const int n = static_cast<int>(cells.size());
    if (!drawn.is_number_integer() || drawn.get<int>() < 1 || drawn.get<int>() > n)
        throw Error("TurnTable:loadInfo: drawnIdx " + drawn.dump() + " is not one of the " + std::to_string(n) +
                    " cells");
    cellDatas = cells;
    drawnIdx = drawn.get<int>();
    curSeq = mode;
    runAnimation(mode);
    if (mode == "turntable") {
        show_turntable();
    } else {
        show_chest();
    }
    return *this;
}

int TurnTable::chestCount() const {
    // A lottery of six wheel cells still has three chests.
    return std::min(static_cast<int>(cellDatas.size()), kChests);
}

void TurnTable::setEnabled(bool enabled) {
    if (curSeq == "turntable") {
        if (const auto button = getNode<platform::ControlButton>("start_btn")) button->setEnabled(enabled);
        return;
    }
    // For the chests, disabling takes the tap handlers away and enabling puts nothing back;
    // show_chest is what installs them.
    if (enabled) return;
    for (int i = 1; i <= kChests; ++i)
        if (const auto chest = getNode("chest_sp_" + std::to_string(i))) NodeExt(*chest).removeTap();
}

void TurnTable::show_chest() {
    for (int i = 1; i <= chestCount(); ++i) {
        const auto chest = getNode("chest_sp_" + std::to_string(i));
        if (!chest) continue;
        // The old handler goes first, so that a second loadInfo does not leave two taps on one
        // chest.
        NodeExt(*chest).removeTap();
        NodeExt(*chest).makeTap([this, i] { openChest(i); });
    }
}

void TurnTable::openChest(int i) {
    const auto table = getNode("chesttable");
    const auto chest = getNode<platform::Sprite>("chest_sp_" + std::to_string(i));
    if (!table || !chest || i < 1 || i > chestCount()) return;
    // The delay below runs on the table, so for kOpenDelay seconds a tap on any of the chests ends
    // here.
    if (table->getNumberOfRunningActions() > 0) return;  // a chest is opening
    if (const auto glow = getNode("drawn_bglight_sp")) {
        glow->setPosition(chest->getPosition());
        glow->setVisible(true);
        glow->stopAllActions();
        glow->runAction(platform::RepeatForever::create(platform::RotateBy::create(3, 360)));
    }
    chest->setTexture(kOpenedChest);
    table->runAction(platform::Sequence::create(
        {platform::DelayTime::create(kOpenDelay), platform::CallFunc::create([this, i] { revealChests(i); })}));
}

// Swaps the drawn cell into the chosen chest's place before drawing the icons. With drawnIdx 5 and
// chest 2 chosen, cells 5 and 2 change places, so the reward appears in chest 2 although the fifth
// cell has no chest of its own.
void TurnTable::revealChests(int i) {
    const auto table = getNode("chesttable");
    if (!table) return;
    // The chosen chest holds the drawn reward.
    std::swap(cellDatas[static_cast<std::size_t>(drawnIdx - 1)], cellDatas[static_cast<std::size_t>(i - 1)]);
    for (int j = 1; j <= chestCount(); ++j) {
        const std::string name = "chest_" + std::to_string(j);
        NodeExt(*table).removeChildIfExist(name);
        const auto chest = getNode<platform::Sprite>("chest_sp_" + std::to_string(j));
        if (!chest) continue;
        chest->setTexture(kOpenedChest);
        auto icon = CCBLayer::create<Article>();
        icon->loadInfo(cellDatas[static_cast<std::size_t>(j - 1)]);
        icon->setName(name);
        icon->ignoreAnchorPointForPosition(false);
        icon->setAnchorPoint(chest->getAnchorPoint());
        icon->setPosition(chest->getPosition());
        table->addChild(icon, 1);
    }
    emit("finish", cellDatas[static_cast<std::size_t>(i - 1)]);
}

void TurnTable::show_turntable() {
    for (int k = 1; k <= kWheelCells; ++k) {
        const auto holder = getNode("box_" + std::to_string(k));
        if (!holder) continue;
        // Holders beyond the end of the list are emptied too, so a shorter lottery leaves no icon
        // of the previous one.
        holder->removeAllChildren();
        if (k > static_cast<int>(cellDatas.size())) continue;
        auto icon = CCBLayer::create<TreasureBox>();
        icon->loadInfo(cellDatas[static_cast<std::size_t>(k - 1)]);
        icon->ignoreAnchorPointForPosition(false);
        icon->setAnchorPoint({0.5, 0.5});
        holder->addChild(icon);
    }
    // The turn takes 3 seconds and so do the two scalings and the pause together, which keeps both
    // in step when the loop restarts. Scaling by 1 / 1.8 undoes the growth by 1.8.
    if (const auto light = getNode("bglight_sp")) {
        light->stopAllActions();
        light->runAction(platform::RepeatForever::create(platform::Spawn::create(
            {platform::RotateBy::create(3, 360),
             platform::Sequence::create({platform::ScaleBy::create(1, 1.8), platform::ScaleBy::create(1, 1 / 1.8),
                                         platform::DelayTime::create(1)})})));
    }
}

void TurnTable::startRotate(std::optional<int> drawn) {
    const auto pointer = getNode("pointer");
    if (!pointer || pointer->getNumberOfRunningActions() > 0) return;  // still turning
    if (drawn) {
        if (*drawn < 1 || *drawn > static_cast<int>(cellDatas.size())) {
            printLog("WARN", "TurnTable:startRotate: no cell %d", *drawn);
            return;
        }
        drawnIdx = *drawn;
    }
    constexpr double A = 360.0 / kWheelCells;
    // Cells are 60 degrees wide and cell 1 is centred on 0. For drawnIdx 3 the base is 90, and
    // with the margin the target falls in 100..140; for drawnIdx 1 it falls in -20..20.
    const double base = (drawnIdx - 1) * A - A / 2;
    const int target = random(static_cast<int>(base + kCellMargin), static_cast<int>(base + A - kCellMargin));
    // First completes the current round, then adds the target and two to four full rounds. From
    // 130 degrees to target 120 with two rounds the turn is 120 + 230 + 720 = 1070, which ends at
    // 1200, or 120 past three rounds.
    const double turn = target + (360 - std::fmod(pointer->getRotation(), 360)) + 360 * random(2, 4);
    // Copied before the spin, so the event reports this cell even if cellDatas changes meanwhile.
    const Json won =
        drawnIdx <= static_cast<int>(cellDatas.size()) ? cellDatas[static_cast<std::size_t>(drawnIdx - 1)] : Json();
    pointer->runAction(
        platform::Sequence::create({platform::EaseOut::create(platform::RotateBy::create(kSpinSeconds, turn), 2.5),
                                    platform::CallFunc::create([this, won] { emit("finish", won); })}));
}

}  // namespace qz
