#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qz {

// What the login and role screens count as the text the player typed.
class TextRules {
public:
    // Without leading and trailing blanks (ASCII white space and the ideographic space U+3000).
    static std::string trim(std::string_view text);
    // Characters, as UTF-8 code points.
    static std::size_t length(std::string_view text);
};

}  // namespace qz
