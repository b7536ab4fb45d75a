#pragma once

#include <functional>
#include <memory>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The shortfall purchase popup: the question, the goods (the item widget in "item"), their intro
// and the count line. "confirm_btn" raises "confirm", "cancel_btn" "cancel"; each then closes it.
class MissView : public ViewStatic<MissView> {
    QZ_CLASS(MissView, CCBView)

    // The item widget of the goods (loadInfo of Article with the shop record), filled by its owner.
    struct Hooks {
        std::function<void(platform::Node& outlet, const Json& iteminfo)> loadItem;
    };
    static Hooks& hooks();

    // Options: `txt1`, `iteminfo`, `tip1`, `txt2`.
    explicit MissView(const Json& options = Json::object());

    void close() { remove(); }
};

}  // namespace qz
