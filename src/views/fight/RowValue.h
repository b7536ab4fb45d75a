#pragma once

#include <string>
#include <string_view>

#include "platform/Json.h"

namespace qz::fight {

// Reads of table rows and option records whose cells may be numbers, texts holding numbers,
// booleans, empty texts or absent.
class RowValue {
public:
    // The cell as text: a text as it stands, another value in its JSON form, "" when absent or null.
    static std::string text(const platform::Json& row, std::string_view key);
    // A number, a boolean (1 / 0) or a text holding one number; `fallback` otherwise.
    static double number(const platform::Json& row, std::string_view key, double fallback = 0);
    // Present, not null and not an empty text.
    static bool has(const platform::Json& row, std::string_view key);
};

}  // namespace qz::fight
