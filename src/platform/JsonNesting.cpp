/*
 * Measures bracket depth in one pass over the text, without building anything or checking that
 * brackets match.
 */
#include "platform/JsonNesting.h"

#include <algorithm>

namespace platform {

int JsonNesting::deepest(std::string_view text) {
    int depth = 0, most = 0;
    bool inString = false, escaped = false;
    for (const char ch : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                // Skips the next character's meaning, so the quote in \" does not end the string
                // and brackets after it stay uncounted.
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
            continue;
        }
        if (ch == '"') inString = true;
        if (ch == '[' || ch == '{') most = std::max(most, ++depth);
        if (ch == ']' || ch == '}') --depth;
    }
    return most;
}

}  // namespace platform
