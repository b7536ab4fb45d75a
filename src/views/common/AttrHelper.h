#pragma once

#include <optional>
#include <string>

namespace qz {

// The image of an attribute's label word.
class AttrHelper {
public:
    // Style "style_1" or "style_2" (its last character picks the image); no image, with a debug
    // line and the stack, for a key or style the table lacks.
    static std::optional<std::string> getAttrImg(const std::string& key, const std::string& style = "style_1");
    // "folder/prefix_word.png" for atk, def, hp, mdef and sp; nothing (and the same line) otherwise.
    static std::optional<std::string> getAttrImgWithPrefix(const std::string& key, const std::string& prefix,
                                                           const std::string& folder = "ui/word");
};

}  // namespace qz
