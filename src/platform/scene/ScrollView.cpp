/*
 * Scrolls by moving one container node inside a view of fixed size. An offset reaches the
 * container in two ways: moveTo sets it and reports at once, while setContentOffsetInDuration runs
 * a tagged action and a per-frame timer that reports as it goes. Both ways are entered with the
 * previous animation stopped, so the two do not fight over the position. A drag uses the first
 * way, and its release uses the second to bring an overshoot back between the bounds. The offset
 * methods use container_ without a check; the constructor and setContainer keep it filled.
 */
#include "platform/scene/ScrollView.h"

#include <algorithm>

#include "platform/ErrorGuard.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/MoveTo.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Director.h"
#include "platform/scene/Renderer.h"
#include "platform/touch/EventDispatcher.h"

namespace platform {

std::shared_ptr<ScrollView> ScrollView::create(const Size& viewSize, const NodePtr& container) {
    auto view = make<ScrollView>();
    view->setViewSize(viewSize);
    // A null container leaves the empty one made by the constructor in place.
    if (container) view->setContainer(container);
    // This has to follow make: the listener is registered only once a shared pointer owns the
    // view.
    view->setTouchEnabled(true);
    return view;
}

ScrollView::ScrollView() {
    container_ = Node::create();
    insertChildHere(container_, 0, std::nullopt, nullptr);
}

ScrollView::~ScrollView() = default;

void ScrollView::insertChild(const NodePtr& child, int localZOrder, std::optional<int> tag, const std::string* name) {
    // The container itself becomes a direct child; any other node is passed on to it, with the tag
    // and name set after the add.
    if (child == container_ || !container_) {
        insertChildHere(child, localZOrder, tag, name);
    } else {
        container_->addChild(child, localZOrder);
        if (tag) child->setTag(*tag);
        if (name) child->setName(*name);
    }
}

void ScrollView::setViewSize(const Size& size) {
    viewSize_ = size;
    // The call names Node because the override below would resize the container instead of the
    // view.
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    if (container_) container_->setContentSize(size);
}

const Size& ScrollView::getContentSize() const {
    return container_ ? container_->getContentSize() : viewSize_;
}

Size ScrollView::getContainerSize() const {
    return container_ ? container_->getContentSize() : Size();
}

void ScrollView::setContainer(const NodePtr& container) {
    // The old container goes before container_ is overwritten, as this is the last point where the
    // member still identifies it.
    if (container_) removeChild(container_.get(), true);
    container_ = container ? container : Node::create();
    // With the anchor at (0, 0) and respected, the position is the lower left corner, which the
    // offset bounds rely on.
    container_->ignoreAnchorPointForPosition(false);
    container_->setAnchorPoint({0, 0});
    insertChildHere(container_, 0, std::nullopt, nullptr);
    container_->setPosition(0, 0);
}

Vec2 ScrollView::minContainerOffset() const {
    const Size content = getContainerSize();
    // For a view 200 wide and content 300 wide at scale 2, this gives 200 - 600 = -400.
    return {viewSize_.width - content.width * container_->getScaleX(),
            viewSize_.height - content.height * container_->getScaleY()};
}

Vec2 ScrollView::maxContainerOffset() const {
    return {0, 0};
}

Vec2 ScrollView::clampOffset(const Vec2& offset) const {
    const Vec2 lo = minContainerOffset();
    const Vec2 hi = maxContainerOffset();
    // The upper bound is applied last and so wins when content is smaller than the view. With a
    // view of 200 and content of 100, lo is 100 and hi is 0, and the result is 0 for any offset.
    return {std::min(std::max(offset.x, lo.x), hi.x), std::min(std::max(offset.y, lo.y), hi.y)};
}

Vec2 ScrollView::getContentOffset() const {
    return container_->getPosition();
}

void ScrollView::moveTo(const Vec2& offset) {
    container_->setPosition(offset);
    reportScroll();
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    // A bounceable view takes the offset as given, even out of bounds; nothing here pulls it back
    // until a drag ends.
    const Vec2 target = bounceable_ ? offset : clampOffset(offset);
    if (animated) {
        setContentOffsetInDuration(target, kAnimationDuration);
        return;
    }
    stopAnimation();
    moveTo(target);
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, double seconds) {
    // Stopping first keeps at most one tagged action and one timer alive, since animationTimer_
    // can remember just one.
    stopAnimation();
    // The callback lives inside the action, so it holds the view weakly and does not prolong its
    // life. Getting the pointer requires that a shared pointer already owns the view.
    const std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    auto finish = [weak] {
        if (auto view = weak.lock()) {
            // The timer would otherwise go on reporting after the move; the last report then gives
            // the final offset.
            view->stopAnimation();
            view->reportScroll();
        }
    };
    const ActionPtr sequence = Sequence::create({MoveTo::create(seconds, offset), CallFunc::create(finish)});
    sequence->setTag(animationTag_);
    container_->runAction(sequence);
    // Every frame of the move reports the offset; the timer is the node's, so `this` is safe.
    animationTimer_ = schedule([this](double) { reportScroll(); }, 0);
}

void ScrollView::stopAnimation() {
    container_->stopActionByTag(animationTag_);
    if (animationTimer_) unschedule(animationTimer_);
    // Zero means that no timer is running, which makes a second stop harmless.
    animationTimer_ = 0;
}

bool ScrollView::isAnimating() const {
    // The search is by tag, so other actions run on the container do not count as scrolling.
    return container_->getActionByTag(animationTag_) != nullptr;
}

void ScrollView::reportScroll() {
    onContentOffsetChanged();
    if (!scrollHandler_) return;
    const ScrollHandler handler = scrollHandler_;  // it may replace itself
    guard("scroll", [&] { handler(*this); });
}

Rect ScrollView::getViewRect() const {
    // Uses viewSize_ because getContentSize returns the container's size.
    return getNodeToWorldTransform().applyToRect(Rect({0, 0}, viewSize_));
}

void ScrollView::relocate(bool animated) {
    const Vec2 now = getContentOffset();
    const Vec2 inside = clampOffset(now);
    if (inside == now) return;
    if (animated) {
        setContentOffsetInDuration(inside, kAnimationDuration);
    } else {
        setContentOffset(inside, false);
    }
}

void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (!enabled) {
        removeTouchListener();
        // The removed listener will not deliver the end of the drag, and a flag left set would
        // make onTouchBegan refuse later touches.
        dragging_ = false;
    } else if (!weak_from_this().expired()) {
        addTouchListener();
    }
}

void ScrollView::addTouchListener() {
    // A listener that exists but is no longer registered is replaced by a new one.
    if (listener_ && listener_->isRegistered()) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(swallowTouches_);
    // The listener belongs to this node and goes at its cleanup, so `this` cannot dangle.
    listener_->onTouchBegan = [this](Touch& touch, Event&) {
        // A hidden ancestor hides the view too, so the whole parent chain is checked before a
        // touch is claimed.
        for (const Node* n = this; n; n = n->getParent()) {
            if (!n->isVisible()) return false;
        }
        // One drag at a time: a second finger is refused while the first is down.
        if (dragging_ || !getViewRect().containsPoint(touch.getLocation())) return false;
        dragging_ = true;
        touchMoved_ = false;
        return true;
    };
    listener_->onTouchMoved = [this](Touch& touch, Event&) {
        if (!dragging_ || direction_ == Direction::None) return;
        // Both points are converted before subtracting, so the drag follows the view's own scale
        // and rotation. In a view shown at scale 2, a finger moving 10 units scrolls by 5.
        Vec2 delta = convertToNodeSpace(touch.getLocation()) - convertToNodeSpace(touch.getPreviousLocation());
        if (direction_ == Direction::Vertical) delta.x = 0;
        if (direction_ == Direction::Horizontal) delta.y = 0;
        touchMoved_ = true;
        // A drag takes over from a running animation, which would otherwise keep setting the
        // position.
        stopAnimation();
        const Vec2 next = getContentOffset() + delta;
        moveTo(bounceable_ ? next : clampOffset(next));
    };
    auto release = [this](Touch&, Event&) {
        if (!dragging_) return;
        dragging_ = false;
        // An overshoot slides back: with bounds -300 and 0, a release at 40 animates to 0. An
        // offset already inside starts nothing.
        relocate(true);
    };
    listener_->onTouchEnded = release;
    listener_->onTouchCancelled = release;
    Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void ScrollView::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    if (listener_) listener_->setSwallowTouches(swallow);
}

void ScrollView::removeTouchListener() {
    if (listener_) Director::shared().eventDispatcher().removeEventListener(listener_);
    listener_.reset();
}

void ScrollView::onEnter() {
    Node::onEnter();
    // Registers again if cleanup dropped the listener while the view was out of the scene.
    if (touchEnabled_) addTouchListener();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
                       const Color3B& parentColor) {
    if (!isVisible()) return;
    if (!clipping_) {
        Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
        return;
    }
    // The clip is pushed before the children are drawn and popped after them. A hidden view has
    // returned earlier, so the pair stays balanced.
    renderer.pushClip(getNodeToParentTransform().then(parentToWorld).applyToRect(Rect({0, 0}, viewSize_)));
    Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
    renderer.popClip();
}

}  // namespace platform
