/*
 * Keeps a list of elements in step with the node's children and places them in rows. Each edit of
 * the list or of the box size ends in formatText, which rebuilds all rows from scratch out of the
 * current sizes. The list order, not the child order, decides the layout.
 */
#include "platform/scene/RichText.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneError.h"

namespace platform {

namespace {
// Widths that add up to the box within rounding still fit.
constexpr double kFitSlack = 1e-6;

// Scale signs are dropped so that a mirrored element still takes up a positive width and height.
Size scaledSize(const Node& n) {
    const Size& s = n.getContentSize();
    return {s.width * std::abs(n.getScaleX()), s.height * std::abs(n.getScaleY())};
}
}  // namespace

std::shared_ptr<RichText> RichText::create() {
    return make<RichText>();
}

RichText::RichText() = default;

void RichText::pushBackElement(const NodePtr& element) {
    insertElement(element, elements_.size());
}

void RichText::insertElement(const NodePtr& element, std::size_t index) {
    if (!element) throw SceneError("RichText: a null element");
    // An index past the end appends.
    index = std::min(index, elements_.size());
    addChild(element);  // throws, changing nothing, for a node with a parent
    elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(index), element);
    formatText();
}

void RichText::removeElement(std::size_t index) {
    if (index >= elements_.size()) return;
    // This copy keeps the element alive after the erase, so that it can still be handed to
    // removeChild.
    const NodePtr element = elements_[index];
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(index));
    removeChild(element);
    formatText();
}

void RichText::removeAllElements() {
    for (const NodePtr& element : elements_) removeChild(element);
    elements_.clear();
    formatText();
}

void RichText::setContentSize(const Size& size) {
    // The base must store the size first, since formatText reads it back.
    Node::setContentSize(size);
    formatText();
}

// In a box 100 wide, widths 40, 50 and 30 give rows of 2 and 1, because 90 + 30 exceeds 100. Rows
// past the bottom of the box are still placed, at negative y.
void RichText::formatText() {
    const double width = getContentSize().width;
    const double top = getContentSize().height;
    rows_.clear();
    std::size_t first = 0;
    double y = top;
    while (first < elements_.size()) {
        // The row: as many elements as fit, at least one.
        std::size_t end = first;
        double x = 0, height = 0;
        while (end < elements_.size()) {
            const Size s = scaledSize(*elements_[end]);
            // The first element skips the width test, so a row is never empty and the outer loop
            // always moves on.
            if (end > first && x + s.width > width + kFitSlack) break;
            x += s.width;
            height = std::max(height, s.height);
            ++end;
        }
        // From here y is the bottom edge of the row, on which its elements stand.
        y -= height;
        x = 0;
        for (std::size_t i = first; i < end; ++i) {
            Node& e = *elements_[i];
            const Size s = scaledSize(e);
            const Vec2 a = e.isIgnoreAnchorPointForPosition() ? Vec2(0, 0) : e.getAnchorPoint();
            // A position names the anchor point, so the anchor's share of the scaled size is
            // added. At x 50, an element 40 wide with anchor 0.5 is set at 70.
            e.setPosition(x + a.x * s.width, y + a.y * s.height);
            x += s.width;
        }
        rows_.push_back(end - first);
        first = end;
    }
}

}  // namespace platform
