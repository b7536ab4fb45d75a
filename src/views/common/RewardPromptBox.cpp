/*
 * Fills a popup layout with a reward grid: the constructor loads the layout, wires the confirm
 * button, starts the light turning, then builds the grid and hangs it in grid_box.
 */
#include "views/common/RewardPromptBox.h"

#include "platform/actions/RepeatForever.h"
#include "platform/actions/RotateBy.h"

namespace qz {

std::shared_ptr<RewardGridBox> RewardPromptBox::createGridBox(const Json& options) {
    return BaseView::create<RewardGridBox>(options);
}

RewardPromptBox::RewardPromptBox(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) {
        auto& view = static_cast<RewardPromptBox&>(self);
        view.emit("close");
        view.remove();
    });
    if (const auto light = getNode("light_sp"))
        light->runAction(platform::RepeatForever::create(platform::RotateBy::create(kLightTurnSeconds, 360)));

    const auto holder = getNode("grid_box");
    // A copy, so the grid's defaults and width do not change the popup's own options.
    Json grid = fields();
    if (!grid.contains("viewConf") || !grid["viewConf"].is_object())
        grid["viewConf"] = {{"size", {4, 2}}, {"spacing", {0, 10}}};
    const double width = holder ? holder->getContentSize().width : 0;
    grid["viewConf"]["adaptContentSize"] = {width, 0};
    gridBox = createGridBox(grid);
    // Without the holder the grid still exists in gridBox, built for width 0, but has no parent.
    if (!holder) return;
    gridBox->ignoreAnchorPointForPosition(false);
    // Hung by its top-left corner from the holder's top edge, so more rows extend downwards.
    gridBox->setAnchorPoint({0, 1});
    gridBox->setPosition(0, holder->getContentSize().height);
    holder->addChild(gridBox);
}

}  // namespace qz
