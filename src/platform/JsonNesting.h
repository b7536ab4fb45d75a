#pragma once

#include <string_view>

namespace platform {

// How deeply a JSON text nests arrays and records, found by a scan before parsing, so that a
// reader can refuse a document past its bound without building it.
class JsonNesting {
public:
    static int deepest(std::string_view text);
};

}  // namespace platform
