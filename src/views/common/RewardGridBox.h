#pragma once

#include "platform/scene/Node.h"
#include "views/BaseView.h"

namespace qz {

// A grid of reward icons with their names. Options: `awards` (reward items) or `award` (a reward
// string), `fontSize` (18), `sizePolicy` ("fixed"), `viewConf` ({size [5, 2], spacing [30, 20]}).
// Items of one config id are shown once with their counts added; counts of 0 or less are left out.
class RewardGridBox : public BaseView {
    QZ_CLASS(RewardGridBox, BaseView)

    // Throws Error when the options give neither `awards` nor `award`.
    explicit RewardGridBox(const Json& options = Json::object());

    // The items merged by config id, in order of first appearance; the given list is not touched.
    static Json mergeItems(const Json& items);

    Json items;  // what the grid shows (at most columns x rows of them)
    platform::NodePtr grid;
};

}  // namespace qz
