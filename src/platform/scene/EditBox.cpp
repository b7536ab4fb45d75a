/*
 * A single-line text field in which at most one box at a time has the focus, held in a shared
 * slot. A touch that ends inside a box attaches it, and typed bytes, deletions and return act only
 * while it is attached. Text from setText and insertText passes through appendClean, which repairs
 * bad bytes, drops control characters and keeps to the length limit, and refresh then copies the
 * result or the placeholder to the label. Editing steps report to the handler through raise;
 * setText changes the text silently.
 */
#include "platform/scene/EditBox.h"

#include "platform/ErrorGuard.h"
#include "platform/Utf8.h"
#include "platform/scene/Director.h"
#include "platform/scene/Renderer.h"
#include "platform/touch/EventDispatcher.h"

namespace platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Weak, so the focus does not keep a box alive; once the box is destroyed the slot reads as no
// focus.
std::weak_ptr<EditBox>& focusSlot() {
    static std::weak_ptr<EditBox> slot;
    return slot;
}

// Newline and tab count as controls too, so pasted lines are joined into one.
bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Appends the clean code points of `bytes` to `text` while it holds fewer than `limit` (0: no
// limit); `count` is the number `text` holds and is kept up to date.
void appendClean(std::string& text, std::size_t& count, std::string_view bytes, std::size_t limit) {
    for (const Utf8CodePoint& cp : decodeUtf8(bytes)) {
        if (limit && count >= limit) return;
        // Skipped characters do not use up the limit: "a\nbcd" with a limit of 3 gives "abc".
        if (isControl(cp.value)) continue;
        // A bad byte decodes as U+FFFD from one byte; a real U+FFFD takes three.
        if (cp.value == 0xFFFD && cp.end - cp.begin == 1) {
            text += kReplacement;
        } else {
            text.append(bytes.substr(cp.begin, cp.end - cp.begin));
        }
        ++count;
    }
}

}  // namespace

const char* editBoxEventName(EditBoxEvent event) {
    switch (event) {
        case EditBoxEvent::Began:
            return "began";
        case EditBoxEvent::Changed:
            return "changed";
        case EditBoxEvent::Ended:
            return "ended";
        case EditBoxEvent::Return:
            return "return";
    }
    return "?";
}

std::shared_ptr<EditBox> EditBox::create(const Size& size) {
    auto box = make<EditBox>();
    box->setContentSize(size);
    return box;
}

EditBox::EditBox() {
    setAnchorPoint({0.5, 0.5});
    label_ = Label::createWithSystemFont("", "", fontSize_);
    label_->setAnchorPoint({0, 0.5});
    addChild(label_);
    refresh();
}

EditBox::~EditBox() {
    if (outside_) Director::shared().eventDispatcher().removeEventListener(outside_);
}

void EditBox::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // The label is anchored at its left middle, so this starts the text kPadding from the left
    // edge and centres it vertically.
    if (label_) label_->setPosition(kPadding, size.height / 2);
}

void EditBox::setFontSize(double size) {
    fontSize_ = size;
    label_->setSystemFontSize(size);
}

void EditBox::setFontColor(const Color3B& color) {
    fontColor_ = color;
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    placeholderColor_ = color;
    refresh();
}

void EditBox::refresh() {
    const bool empty = text_.empty();
    const Color3B& c = empty ? placeholderColor_ : fontColor_;
    label_->setTextColor({c.r, c.g, c.b, 255});
    label_->setString(empty ? placeholder_ : text_);
}

void EditBox::setText(const std::string& text) {
    // Built apart from text_, because setMaxLength passes text_ itself as the argument.
    std::string clean;
    std::size_t count = 0;
    appendClean(clean, count, text, maxLength_);
    text_ = std::move(clean);
    refresh();
}

void EditBox::setMaxLength(std::size_t codePoints) {
    maxLength_ = codePoints;
    // Setting the text again cuts it to the new limit at once, without a Changed event.
    setText(text_);
}

void EditBox::raise(EditBoxEvent event) {
    if (!handler_) return;
    const Handler handler = handler_;  // it may replace itself
    guard("edit box", [&] { handler(*this, event); });
}

bool EditBox::isEditing() const {
    return focusSlot().lock().get() == this;
}

std::shared_ptr<EditBox> EditBox::focused() {
    return focusSlot().lock();
}

void EditBox::attachWithIME() {
    if (isEditing()) return;
    // The other box is detached first, so its Ended event comes before this one's Began. The box
    // must be owned by a shared_ptr for shared_from_this below.
    if (auto other = focused()) other->detachWithIME();
    focusSlot() = std::static_pointer_cast<EditBox>(shared_from_this());
    outside_ = EventListenerTouchOneByOne::create();
    const std::weak_ptr<EditBox> weak = focusSlot();
    // Never claims: the touch goes on to whatever it lands on.
    outside_->onTouchBegan = [weak](Touch& touch, Event&) {
        auto box = weak.lock();
        // A touch inside the box leaves the focus alone, so tapping a box being edited does not
        // end and restart the editing.
        if (box && box->isEditing() && !box->hitTest(touch)) box->detachWithIME();
        return false;
    };
    Director::shared().eventDispatcher().addEventListenerWithFixedPriority(outside_, kOutsideTouchPriority);
    raise(EditBoxEvent::Began);
}

// Gives up the focus and the outside listener without an event, which is how leaving the screen
// differs from detachWithIME. Calling it again does nothing.
void EditBox::release() {
    if (isEditing()) focusSlot().reset();
    if (outside_) Director::shared().eventDispatcher().removeEventListener(outside_);
    outside_.reset();
}

void EditBox::detachWithIME() {
    if (!isEditing()) return;
    // Comes before the event, so the handler already finds the box not editing and may attach it
    // again.
    release();
    raise(EditBoxEvent::Ended);
}

void EditBox::insertText(std::string_view bytes) {
    if (!isEditing()) return;
    const std::string before = text_;
    // Counts what is already there, so the limit covers the whole text: with 4 code points held
    // and a limit of 5, one more is taken.
    std::size_t count = decodeUtf8(text_).size();
    appendClean(text_, count, bytes, maxLength_);
    // Input that was all controls, or that met a full box, raises no event.
    if (text_ == before) return;
    refresh();
    raise(EditBoxEvent::Changed);
}

void EditBox::deleteBackward() {
    if (!isEditing() || text_.empty()) return;
    // Cuts at the first byte of the last code point, so a character of several bytes goes whole:
    // "aé" is three bytes, is cut at 1 and leaves "a".
    text_.erase(decodeUtf8(text_).back().begin);
    refresh();
    raise(EditBoxEvent::Changed);
}

void EditBox::sendReturn() {
    if (!isEditing()) return;
    // The handler therefore gets Ended first and Return second.
    detachWithIME();
    raise(EditBoxEvent::Return);
}

bool EditBox::hitTest(const Touch& touch) const {
    // A hidden ancestor hides the box as well, so the whole parent chain is checked.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    const Vec2 p = convertTouchToNodeSpace(touch);
    return Rect({0, 0}, getContentSize()).containsPoint(p);
}

void EditBox::addTouchListener() {
    // A scene covered by a push exits without cleanup and enters again later; a listener that is
    // still registered is kept rather than doubled.
    if (listener_ && listener_->isRegistered()) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // Owned by this node and dropped at its cleanup, so `this` cannot dangle.
    listener_->onTouchBegan = [this](Touch& touch, Event&) { return hitTest(touch); };
    listener_->onTouchEnded = [this](Touch& touch, Event&) {
        // Tested again at the end, so a finger that slides off the box before lifting does not
        // focus it.
        if (hitTest(touch)) attachWithIME();
    };
    Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void EditBox::onEnter() {
    Node::onEnter();
    addTouchListener();
}

void EditBox::onExit() {
    release();  // a box off the screen types nothing
    Node::onExit();
}

void EditBox::cleanup() {
    release();
    Node::cleanup();
}

void EditBox::visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
                    const Color3B& parentColor) {
    // Returns before the clip is pushed, which keeps pushClip and popClip paired.
    if (!isVisible()) return;
    // The text is clipped to the box.
    renderer.pushClip(getNodeToParentTransform().then(parentToWorld).applyToRect(Rect({0, 0}, getContentSize())));
    Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
    renderer.popClip();
}

}  // namespace platform
