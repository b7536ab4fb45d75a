#pragma once

#include <string>
#include <vector>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The role panel: level, experience, VIP level, currencies, stamina and endurance with their
// recovery times, the team's power; the sound switch, the gift code and the announcement.
class RoleInfoView : public ViewStatic<RoleInfoView> {
    QZ_CLASS(RoleInfoView, CCBView)

    static constexpr double kRefreshInterval = 1;

    explicit RoleInfoView(const Json& options = Json::object());

    // Redraws from the current role, the account and the leader card.
    void updateInfo();
    // have / need for the bar; full when the level needs nothing more (need <= 0).
    static double barRatio(double have, double need);
    // "%02d:%02d:%02d" of whole hours, minutes and seconds; a negative time shows "00:00:00".
    static std::string timeText(double seconds);
    void close() { remove(); }

    void onNodeEnter() override;

private:
    void setText(const char* outlet, const std::string& text);
    void updateSoundTitle();
    // One line per view for each hook that is still empty.
    void notAvailable(const char* what);

    bool refreshing_ = false;
    std::vector<std::string> reported_;
};

}  // namespace qz
