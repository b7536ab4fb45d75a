#pragma once

#include <memory>

#include "views/CCBView.h"
#include "views/ViewStatic.h"
#include "views/common/RewardGridBox.h"

namespace qz {

// The reward popup: a turning light and the grid of what was won. Options: those of
// RewardGridBox, the grid 4 x 2 with a gap of 10 between rows, spread over `grid_box`.
// `confirm_btn` raises "close" and closes it.
class RewardPromptBox : public ViewStatic<RewardPromptBox> {
    QZ_CLASS(RewardPromptBox, CCBView)

    static constexpr const char* kLayout = "ccb/common/RewardPromptBox.ccbi";
    static constexpr double kLightTurnSeconds = 3;

    static std::shared_ptr<RewardGridBox> createGridBox(const Json& options);

    explicit RewardPromptBox(const Json& options = Json::object());

    std::shared_ptr<RewardGridBox> gridBox;
};

}  // namespace qz
