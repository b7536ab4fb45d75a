#include "platform/JsonReader.h"

namespace platform {

std::size_t JsonReader::tooDeepAt(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > maxDepth) return i;
                break;
            case ']':
            case '}':
                // An unbalanced close is the parser's to refuse.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return std::string_view::npos;
}

Json JsonReader::parse(std::string_view text, std::string_view source, std::string* error) {
    const auto refuse = [&](const std::string& why) {
        if (error) *error = std::string(source) + why;
        return Json(Json::value_t::discarded);
    };
    if (const std::size_t at = tooDeepAt(text); at != std::string_view::npos) {
        return refuse(" nests deeper than " + std::to_string(kMaxDepth) + " levels (at byte " + std::to_string(at) +
                      ")");
    }
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        return refuse(std::string(" is not JSON: ") + e.what());
    }
}

}  // namespace platform
