#pragma once

#include <optional>

#include "views/ViewStatic.h"
#include "views/dungeonEvent/EventOccur.h"

namespace qz {

// The rob event: fight the robbing player (the server computes the fight and its replay plays over
// the dungeon fight) or pay them off. Fires "on_attack" when the fight starts, then "attack_win"
// (the reward string) or "attack_lose" once both the reply and the replay's "pvp_end" are in,
// whichever comes first; "give_money" (the reward string) after a paid-off robber; "skip_event" when
// left, or when the attack request fails (no replay will follow).
class RobEventOccur : public ViewStatic<RobEventOccur, EventOccur> {
    QZ_CLASS(RobEventOccur, EventOccur)

    static constexpr const char* kLayout = "ccb/views/dungeonEvent/RobEventOccur.ccbi";
    static constexpr double kFigureScale = 1.3;

    explicit RobEventOccur(const Json& options = Json::object());

    void attack();
    void giveMoney();

private:
    // Reports the outcome once the reply and the end of the replay are both in.
    void settle();

    bool attacking_ = false;
    bool paying_ = false;
    bool replied_ = false;
    bool replayEnded_ = false;
    std::optional<Json> award_;
};

}  // namespace qz
