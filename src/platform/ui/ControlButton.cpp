/*
 * Drives a push button whose look is derived from its flags: setters and touch callbacks change a
 * flag or a per-state entry, then call refresh(), which works out the current state and pushes
 * title, colour, font, size and background to the child nodes. Touch handling starts in onEnter(),
 * which registers one listener with the director's dispatcher. A claimed touch drives the
 * highlight until it ends or is cancelled, and an end inside the bounds runs the handler.
 * cleanup() drops the listener, so a later onEnter() registers a fresh one.
 */
#include "platform/ui/ControlButton.h"

#include "platform/scene/Director.h"
#include "platform/touch/EventDispatcher.h"

namespace platform {

namespace {

// A node's own flag says nothing about a hidden ancestor, so the whole parent chain is checked,
// starting with the node itself.
bool visibleWithAncestors(const Node& node) {
    for (const Node* n = &node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<ControlButton> ControlButton::create() {
    auto button = Node::make<ControlButton>();
    // refresh() uses titleLabel_ without a null check, so the label has to exist before the first
    // refresh.
    button->titleLabel_ = Label::create();
    button->addChild(button->titleLabel_, 1);
    button->ignoreAnchorPointForPosition(false);
    button->setAnchorPoint({0.5, 0.5});
    button->refresh();
    return button;
}

void ControlButton::setTitleForState(const std::string& title, ControlState state) {
    look(state).title = title;
    look(state).hasTitle = true;
    refresh();
}

const std::string& ControlButton::getTitleForState(ControlState state) const {
    // The flag decides, not the text: a state whose title was set to an empty string shows that
    // empty title and does not fall back to the normal one.
    return look(state).hasTitle ? look(state).title : look(ControlState::Normal).title;
}

void ControlButton::setTitleColorForState(const Color3B& color, ControlState state) {
    look(state).color = color;
    look(state).hasColor = true;
    refresh();
}

const Color3B& ControlButton::getTitleColorForState(ControlState state) const {
    return look(state).hasColor ? look(state).color : look(ControlState::Normal).color;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, ControlState state) {
    look(state).font = fntFile;
    look(state).hasFont = true;
    refresh();
}

const std::string& ControlButton::getTitleBMFontForState(ControlState state) const {
    return look(state).hasFont ? look(state).font : look(ControlState::Normal).font;
}

void ControlButton::setBackgroundForState(const std::string& file, ControlState state, const Rect& capInsets) {
    auto& slot = backgrounds_[static_cast<std::size_t>(state)];
    if (slot) removeChild(slot.get());
    slot = Scale9Sprite::create(file, capInsets);
    // Z order -1 keeps each background behind the title, which was added at 1.
    addChild(slot, -1);
    refresh();
}

const std::shared_ptr<Scale9Sprite>& ControlButton::getBackgroundForState(ControlState state) const {
    return backgrounds_[static_cast<std::size_t>(state)];
}

std::shared_ptr<Scale9Sprite> ControlButton::getBackground() const {
    const auto& own = getBackgroundForState(getState());
    return own ? own : getBackgroundForState(ControlState::Normal);
}

void ControlButton::setPreferredSize(const Size& size) {
    preferredSize_ = size;
    hasPreferredSize_ = true;
    refresh();
}

void ControlButton::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Disabling in the middle of a press drops the highlight, so the button does not come back
    // pressed when it is enabled again.
    if (!enabled) highlighted_ = false;
    refresh();
}

void ControlButton::setSelected(bool selected) {
    selected_ = selected;
    refresh();
}

ControlState ControlButton::getState() const {
    if (!enabled_) return ControlState::Disabled;
    if (highlighted_) return ControlState::Highlighted;
    return selected_ ? ControlState::Selected : ControlState::Normal;
}

void ControlButton::sendTouchUpInside() {
    if (!enabled_ || !touchUpInside_) return;
    const TouchHandler handler = touchUpInside_;  // it may replace itself
    handler(*this);
}

void ControlButton::refresh() {
    const ControlState state = getState();
    titleLabel_->setString(getTitleForState(state));
    titleLabel_->setColor(getTitleColorForState(state));
    titleLabel_->setBMFontFilePath(getTitleBMFontForState(state));
    // Without a preferred size the label's size is used, so it is read after the text and font
    // above have been set.
    const Size size = hasPreferredSize_ ? preferredSize_ : titleLabel_->getContentSize();
    setContentSize(size);
    titleLabel_->ignoreAnchorPointForPosition(false);
    titleLabel_->setAnchorPoint({0.5, 0.5});
    titleLabel_->setPosition(size.width / 2, size.height / 2);
    const std::shared_ptr<Scale9Sprite> shown = getBackground();
    for (const auto& background : backgrounds_) {
        if (!background) continue;
        background->setVisible(background == shown);
        // Hidden backgrounds are sized and centred too.
        background->setPreferredSize(size);
        background->ignoreAnchorPointForPosition(false);
        background->setAnchorPoint({0.5, 0.5});
        background->setPosition(size.width / 2, size.height / 2);
    }
}

bool ControlButton::hitTest(const Touch& touch) const {
    const Vec2 p = convertTouchToNodeSpace(touch);
    const Size& size = getContentSize();
    // All four edges count as inside: a 100 by 40 button accepts (100, 40) and rejects (100.5,
    // 20).
    return p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
}

void ControlButton::onEnter() {
    Node::onEnter();
    if (listener_) return;
    // The listener lives with the node; cleanup drops it, so a re-entry after cleanup adds a new one.
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch& touch, Event&) {
        if (!enabled_ || !visibleWithAncestors(*this) || !hitTest(touch)) return false;
        highlighted_ = true;
        refresh();
        return true;
    };
    listener_->onTouchMoved = [this](Touch& touch, Event&) {
        const bool inside = enabled_ && hitTest(touch);
        // Refreshes only when the finger crosses the edge, not on each move.
        if (inside != highlighted_) {
            highlighted_ = inside;
            refresh();
        }
    };
    listener_->onTouchEnded = [this](Touch& touch, Event&) {
        // The highlight is cleared before the handler runs, so the handler sees the button
        // released. A button disabled during the press is stopped by the check in
        // sendTouchUpInside().
        highlighted_ = false;
        refresh();
        if (hitTest(touch)) sendTouchUpInside();
    };
    listener_->onTouchCancelled = [this](Touch&, Event&) {
        highlighted_ = false;
        refresh();
    };
    Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void ControlButton::cleanup() {
    Node::cleanup();
    listener_.reset();
    // A button torn down during a press would otherwise still be drawn highlighted on its next
    // entry.
    highlighted_ = false;
    refresh();
}

}  // namespace platform
