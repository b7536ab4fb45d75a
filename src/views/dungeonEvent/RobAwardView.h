#pragma once

#include "views/ViewStatic.h"

namespace qz {

// The rob event's prize: the coins summed in "silver", the other items shown in "reward" one after
// another (the last stays), under the dispatcher's tip. Options `tip` (a text) and `record` (a
// reward string). Fires "close" when confirmed.
class RobAwardView : public ViewStatic<RobAwardView> {
    QZ_CLASS(RobAwardView, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeonEvent/RobAwardView.ccbi";

    explicit RobAwardView(const Json& options = Json::object());

    // The timeline played: "OnlyCoin", "OnlyObject" or "CoinAndObject".
    const std::string& timeline() const { return timeline_; }

private:
    std::string timeline_;
};

}  // namespace qz
