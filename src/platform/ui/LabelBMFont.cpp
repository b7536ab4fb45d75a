/*
 * Builds a bitmap-font label by making the node, then setting its font file and text.
 */
#include "platform/ui/LabelBMFont.h"

namespace platform {

std::shared_ptr<LabelBMFont> LabelBMFont::create(const std::string& text, const std::string& fntFile) {
    auto label = Node::make<LabelBMFont>();
    label->setBMFontFilePath(fntFile);
    label->setString(text);
    return label;
}

}  // namespace platform
