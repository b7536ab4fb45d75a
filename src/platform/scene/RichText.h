#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/scene/Node.h"

namespace platform {

// A box of custom elements (any nodes) laid out in rows: from the top, left to right; an element
// that does not fit the rest of a row that already holds one starts the next row (a single element
// wider than the box has a row of its own); a row is as high as its tallest element, whose bottoms
// it aligns. The content size is the box and stays as set; the layout follows every change at once.
class RichText : public Node {
public:
    static std::shared_ptr<RichText> create();
    RichText();
    const char* kindName() const override { return "RichText"; }

    // Elements keep their own anchor point and scale; the layout places their scaled boxes.
    void pushBackElement(const NodePtr& element);
    void insertElement(const NodePtr& element, std::size_t index);
    void removeElement(std::size_t index);
    void removeAllElements();
    std::size_t getElementCount() const { return elements_.size(); }
    const std::vector<NodePtr>& getElements() const { return elements_; }
    // The rows of the last layout (element count per row).
    const std::vector<std::size_t>& getRowSizes() const { return rows_; }

    void setContentSize(const Size& size) override;
    using Node::setContentSize;
    // Lays the elements out again (after an element changed its size).
    void formatText();

private:
    std::vector<NodePtr> elements_;
    std::vector<std::size_t> rows_;
};

using RichTextPtr = std::shared_ptr<RichText>;

}  // namespace platform
