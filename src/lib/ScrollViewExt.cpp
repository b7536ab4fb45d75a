/*
 * Adds a vertical bar and scroll-to moves to a scroll view. The bar's sprites belong to the view's
 * parent; the view's extension state keeps weak pointers to them and the bar's origin. Each scroll
 * event builds a short-lived wrapper that finds this state again and moves the thumb, so no
 * wrapper has to outlive the call that made it.
 */
#include "lib/ScrollViewExt.h"

#include <algorithm>

#include "lib/Display.h"
#include "platform/scene/Scale9Sprite.h"

namespace qz {

namespace {

platform::ScrollViewPtr sharedView(platform::ScrollView& view) {
    auto ptr = std::static_pointer_cast<platform::ScrollView>(view.weak_from_this().lock());
    if (!ptr) throw Error("a node must be held by a shared_ptr to take the node extensions");
    return ptr;
}

}  // namespace

platform::ScrollViewPtr ScrollViewExt::extend(const platform::ScrollViewPtr& view) {
    if (!view) throw Error("extend: no scroll view");
    setFamily(*view, NodeFamily::ScrollView);
    return view;
}

// The base is initialised first, so it gets its copy before the move empties the parameter.
ScrollViewExt::ScrollViewExt(platform::ScrollViewPtr view) : NodeExt(view), view_(std::move(view)) {}

ScrollViewExt::ScrollViewExt(platform::ScrollView& view) : ScrollViewExt(sharedView(view)) {}

ScrollViewExt& ScrollViewExt::initBar() {
    if (view_->getDirection() == platform::ScrollView::Direction::Vertical) makeBar();
    return *this;
}

ScrollViewExt& ScrollViewExt::makeBar() {
    NodeExtState& s = state();
    // Tests the live thumb rather than a flag: once the sprite is gone, the lock gives null and
    // the bar can be built again.
    if (s.barSp.lock()) return *this;
    platform::Node* parent = view_->getParent();
    if (!parent) throw Error("makeBar: the scroll view has no parent");

    const platform::Rect insets(0, 3, 6, 124);
    auto thumb = platform::Scale9Sprite::create(kThumbImage, insets);
    auto track = platform::Scale9Sprite::create(kTrackImage, insets);
    NodeExt::extend(thumb);
    NodeExt::extend(track);

    const platform::Size viewSize = view_->getViewSize();
    const platform::Vec2 anchor = view_->getAnchorPoint();
    // Steps back from the position by the anchor's share of the size: position (100, 50), size 200
    // x 300 and anchor (0.5, 0.5) give (0, -100).
    s.originBarPos = view_->getPosition() - platform::Vec2(viewSize.width * anchor.x, viewSize.height * anchor.y);
    thumb->setContentSize(platform::Size(kBarWidth, kThumbHeight));
    track->setContentSize(platform::Size(kBarWidth, viewSize.height));
    NodeExt(thumb).align(display::RIGHT_BOTTOM, s.originBarPos.x, s.originBarPos.y);
    NodeExt(track).align(display::RIGHT_BOTTOM, s.originBarPos.x, s.originBarPos.y);
    // Both sprites share order 1, so the track is added first to lie beneath the thumb.
    parent->addChild(track, 1);
    parent->addChild(thumb, 1);
    s.barSp = thumb;
    s.barBgSp = track;

    // The view owns its handler, so the handler must not own the view.
    view_->setScrollHandler([](platform::ScrollView& v) { ScrollViewExt(v).onScroll(); });
    // Shows the right state before the first scroll; it needs the two sprite pointers stored
    // above.
    onScroll();
    return *this;
}

void ScrollViewExt::onScroll() {
    NodeExtState* s = findState(*view_);
    if (!s) return;
    platform::NodePtr thumb = s->barSp.lock();
    platform::NodePtr track = s->barBgSp.lock();
    if (!thumb || !track) return;
    const platform::Vec2 offset = view_->getContentOffset();
    const double viewHeight = view_->getViewSize().height;
    const double contentHeight = view_->getContainerSize().height;
    if (viewHeight >= contentHeight) {
        thumb->setVisible(false);
        track->setVisible(false);
        return;
    }
    thumb->setVisible(true);
    track->setVisible(true);
    // Negative here, since equal heights returned above, so the division is sound. With a view of
    // 300 and content of 900 it is -600: offset -300 puts the thumb 150 above the origin, and -600
    // (the top) gives 280, not 300, to leave room for the thumb.
    const double lowest = viewHeight - contentHeight;
    if (offset.y > 0 || offset.y < lowest) return;  // pulled past an end
    const double r = offset.y / lowest;
    thumb->setPositionY(s->originBarPos.y + std::min(viewHeight * r, viewHeight - kThumbHeight));
}

ScrollViewExt& ScrollViewExt::scrollToTop(bool animated) {
    const double h = view_->getContainerSize().height - view_->getViewSize().height;
    view_->setContentOffset(platform::Vec2(0, -h), animated);
    return *this;
}

ScrollViewExt& ScrollViewExt::scrollToRight(bool animated) {
    const double w = view_->getContainerSize().width - view_->getViewSize().width;
    view_->setContentOffset(platform::Vec2(-w, 0), animated);
    return *this;
}

// Zero is the left end and also the bottom, so the vertical offset is not kept.
ScrollViewExt& ScrollViewExt::scrollToLeft(bool animated) {
    view_->setContentOffset(platform::Vec2(0, 0), animated);
    return *this;
}

ScrollViewExt& ScrollViewExt::scrollToBottom(bool animated) {
    view_->setContentOffset(platform::Vec2(0, 0), animated);
    return *this;
}

ScrollViewExt& ScrollViewExt::scrollToCenter(const platform::Vec2& point, bool animated) {
    const platform::Size viewSize = view_->getViewSize();
    const platform::Size content = view_->getContainerSize();
    // Limits one axis to the range from view minus content up to 0. With a view of 300 and content
    // of 900, point 400 gives -250, point 100 gives 0 and point 850 gives -600. For content of 200
    // the second check wins and gives 100.
    auto axis = [](double half, double p, double contentSide, double viewSide) {
        double v = half - p;
        if (v > 0) v = 0;
        if (v < -(contentSide - viewSide)) v = -(contentSide - viewSide);
        return v;
    };
    view_->setContentOffset(platform::Vec2(axis(viewSize.width / 2, point.x, content.width, viewSize.width),
                                           axis(viewSize.height / 2, point.y, content.height, viewSize.height)),
                            animated);
    return *this;
}

}  // namespace qz
