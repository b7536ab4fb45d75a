#pragma once

#include <functional>
#include <string>

#include "platform/scene/Node.h"

namespace qz {

// What the openers share whatever the class: the helpers of ViewStatic<Leaf, Base>, and per view
// the close its opener chose. Every screen class with openers has it once, as a virtual base, however
// many classes with openers lie between it and the leaf.
class ViewStaticBase {
public:
    enum class PageMode { WithBg, WithFillBg, InBg, InBgFill };
    // How the view leaves when it closes itself: removed at once, shrunk ("default" popups) or slid
    // back above the top edge ("MoveInMoveOut" popups), then removed.
    enum class CloseStrategy { Immediate, ShrinkOut, MoveOut };

    static constexpr double kMaskRemoveDelay = 0.01;

    virtual ~ViewStaticBase() = default;

    // The view's close: runs its close strategy (what the system's popups call as their `remove`).
    void remove();
    CloseStrategy closeStrategy() const { return closeStrategy_; }
    void setCloseStrategy(CloseStrategy strategy) { closeStrategy_ = strategy; }

    // Centred on the design screen.
    static void centre(platform::Node& view);
    // Adds the node to the running scene; logs and skips when no scene runs.
    static void addToRunningScene(const platform::NodePtr& node, int zOrder);
    // The feature page container's part of the page openers: before the page is built, and with it.
    static void prepareContainer(PageMode mode);
    static void placeInContainer(const platform::NodePtr& view, PageMode mode);
    // Mask, tap rule, opening animation and close strategy of a masked popup; `raiseClose` raises
    // the close event on the view if it still exists. Returns the mask.
    static platform::NodePtr openWithMask(ViewStaticBase& view, int zOrder, int maskTapFlag,
                                          const std::string& animation, std::function<void()> raiseClose);
    // Removes the mask 0.01 s later unless it is already gone (the view's "node_cleanup").
    static void removeMaskSoon(const platform::NodeHandle& mask);

private:
    // The view itself (a view with openers is always a shared node).
    platform::NodePtr viewNode();

    CloseStrategy closeStrategy_ = CloseStrategy::Immediate;
};

}  // namespace qz
