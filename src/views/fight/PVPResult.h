#pragma once

#include <memory>
#include <string>

#include "views/ViewStatic.h"

namespace qz {

// The result of a replayed server fight (arena or treasure loot): the prize, after a win the card
// lottery, after a loss the strength stars and the shortcuts. It raises "close" (with true when
// the player asked to fight again and the endurance check passed) and removes itself.
class PVPResult : public ViewStatic<PVPResult> {
    QZ_CLASS(PVPResult, CCBView)

    static constexpr const char* kLayout = "ccb/views/fight/PVPResult.ccbi";
    static constexpr const char* kRankUnchanged = "ui/arena/rankingunchange.png";
    static constexpr const char* kNoFragment = "ui/words/winlose_chip01.png";
    static constexpr const char* kCantViewTeam = "不能查看该玩家的阵容";

    // Options: type ("arena" or "loot"), info (the PvP result info), lottery ({cellDatas, drawnIdx}).
    explicit PVPResult(const Json& options = Json::object());

    std::string type = "arena";
    Json info;
    Json lottery;
    bool win = false;

    void onConfirm();
    void onAgain();
    void onAlign();
    void onShortcut(const std::string& appEvent);

private:
    void showWin();
    void showLose();
    void onLotteryFinish();
    void close(bool again);
    void setText(const char* outlet, const std::string& text);

    bool hideAgain_ = false;
};

}  // namespace qz
