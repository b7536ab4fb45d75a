#pragma once

#include <string>
#include <vector>

namespace platform {

// Checks a committed layout document: everything the reader refuses (each fault named with its
// file and node, embedded documents included), and that the document's controller name is its
// file's base name, which the screens rely on to find their own timeline.
class LayoutValidator {
public:
    // Every fault found; empty when the document is sound.
    static std::vector<std::string> validate(const std::string& file);
    // "ccb/views/DialogView.ccbi" gives "DialogView".
    static std::string baseName(const std::string& file);
};

}  // namespace platform
