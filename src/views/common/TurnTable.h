#pragma once

#include <functional>
#include <optional>
#include <string>

#include "views/CCBView.h"

namespace qz {

// The reward lottery after a won server fight: three chests, one of which the player opens to
// reveal the drawn reward ("chest"), or a six-cell wheel whose pointer spins to it ("turntable").
// Raises "finish" with the reward item shown as won.
class TurnTable : public CCBView {
    QZ_CLASS(TurnTable, CCBView)

    static constexpr const char* kLayout = "ccb/common/TurnTable.ccbi";
    static constexpr int kWheelCells = 6;
    static constexpr int kChests = 3;
    static constexpr double kOpenDelay = 0.7;
    static constexpr double kSpinSeconds = 3;
    static constexpr double kCellMargin = 10;  // degrees kept off each cell's edges
    static constexpr const char* kOpenedChest = "ui/dungeon/turntable_giftbox_b.png";
    // A whole number from lo to hi, both included.
    using Random = std::function<int(int lo, int hi)>;

    static void registerClass();

    explicit TurnTable(const Json& options = Json::object());

    // {cellDatas, drawnIdx}; throws Error, changing nothing, for a drawnIdx outside 1..cells.
    TurnTable& loadInfo(const Json& lottery, const std::string& mode = "chest");
    void setEnabled(bool enabled);
    void show_chest();
    void openChest(int chest);
    void show_turntable();
    void startRotate(std::optional<int> drawn = std::nullopt);

    Json cellDatas = Json::array();
    int drawnIdx = 1;
    std::string curSeq = "chest";
    Random random;  // a seeded engine of the widget's own unless replaced

private:
    int chestCount() const;
    void revealChests(int chest);
};

}  // namespace qz
