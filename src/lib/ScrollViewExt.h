#pragma once

#include "lib/NodeExt.h"
#include "platform/scene/ScrollView.h"

namespace qz {

// The scroll-view family (CCScrollViewExtend): the node extensions, a vertical scroll bar beside
// the view and the scroll-to operations.
class ScrollViewExt : public NodeExt {
public:
    static constexpr const char* kThumbImage = "ui/bars/scrollbar_a.png";
    static constexpr const char* kTrackImage = "ui/bars/scrollbar_b.png";
    static constexpr double kBarWidth = 10;
    static constexpr double kThumbHeight = 20;

    // Sets the scroll-view family (no wrapped mark); returns the view.
    static platform::ScrollViewPtr extend(const platform::ScrollViewPtr& view);

    explicit ScrollViewExt(platform::ScrollViewPtr view);
    explicit ScrollViewExt(platform::ScrollView& view);

    platform::ScrollView& view() const { return *view_; }

    // makeBar for a vertical view; nothing for any other direction.
    ScrollViewExt& initBar();
    // Builds the bar once, beside the view in the view's parent (which the view must have), and
    // makes every scroll place the thumb. A second call does nothing.
    ScrollViewExt& makeBar();
    // Places the thumb for the current offset: hidden with the track while the content is no
    // taller than the view, left where it is while the content is pulled past an end.
    void onScroll();

    ScrollViewExt& scrollToTop(bool animated = false);
    ScrollViewExt& scrollToRight(bool animated = false);
    ScrollViewExt& scrollToLeft(bool animated = false);
    ScrollViewExt& scrollToBottom(bool animated = false);
    // Centres the content point in the view, within the content's limits.
    ScrollViewExt& scrollToCenter(const platform::Vec2& point, bool animated = false);

private:
    platform::ScrollViewPtr view_;
};

}  // namespace qz
