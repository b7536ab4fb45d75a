#pragma once

#include <functional>
#include <memory>

#include "platform/scene/Node.h"

namespace platform {

class EventListenerTouchOneByOne;

// A clipped window (the view) onto a larger container. The content offset is the container's
// position: (0, 0) shows its lower left corner, (view - content) its upper right one. Children
// added to the scroll view go into the container.
class ScrollView : public Node {
public:
    enum class Direction { None, Horizontal, Vertical, Both };
    // Called synchronously from inside every change of the content offset (and each frame of an
    // animated one).
    using ScrollHandler = std::function<void(ScrollView& view)>;
    static constexpr double kAnimationDuration = 0.15;

    static std::shared_ptr<ScrollView> create(const Size& viewSize = {200, 200}, const NodePtr& container = nullptr);
    ScrollView();
    ~ScrollView() override;
    const char* kindName() const override { return "ScrollView"; }

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return viewSize_; }
    // The content size is the container's.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    Size getContainerSize() const;
    // Replaces the container (the old one is removed with cleanup); null makes an empty one.
    void setContainer(const NodePtr& container);
    const NodePtr& getContainer() const { return container_; }

    // Moves the container. Unless bounceable, the offset is kept between the min and max offsets.
    // Animated, the move takes kAnimationDuration seconds of scheduler time.
    void setContentOffset(const Vec2& offset, bool animated = false);
    void setContentOffsetInDuration(const Vec2& offset, double seconds);
    Vec2 getContentOffset() const;
    bool isAnimating() const;
    // (view - content * container scale) and (0, 0), component-wise the lower and upper bounds.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    void setScrollHandler(ScrollHandler handler) { scrollHandler_ = std::move(handler); }
    void setBounceable(bool bounceable) { bounceable_ = bounceable; }
    bool isBounceable() const { return bounceable_; }
    void setClippingToBounds(bool clipping) { clipping_ = clipping; }
    // Whether the touches the view claims are kept from the listeners after it (on by default).
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    bool isClippingToBounds() const { return clipping_; }
    // Dragging inside the view scrolls it (on by default).
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    bool isDragging() const { return dragging_; }
    bool isTouchMoved() const { return touchMoved_; }
    // The view's rectangle in world space.
    Rect getViewRect() const;

    void onEnter() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
               const Color3B& parentColor) override;

protected:
    // Runs inside every change of the content offset, before the scroll handler.
    virtual void onContentOffsetChanged() {}
    void insertChild(const NodePtr& child, int localZOrder, std::optional<int> tag, const std::string* name) override;

private:
    Vec2 clampOffset(const Vec2& offset) const;
    void moveTo(const Vec2& offset);
    void reportScroll();
    void stopAnimation();
    void relocate(bool animated);
    void addTouchListener();
    void removeTouchListener();

    NodePtr container_;
    Size viewSize_;
    Direction direction_ = Direction::Both;
    bool bounceable_ = true;
    bool clipping_ = true;
    bool touchEnabled_ = true;
    bool swallowTouches_ = true;
    bool dragging_ = false;
    bool touchMoved_ = false;
    ScrollHandler scrollHandler_;
    std::shared_ptr<EventListenerTouchOneByOne> listener_;
    int animationTag_ = 0x5C011;
    ScheduleId animationTimer_ = 0;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace platform
