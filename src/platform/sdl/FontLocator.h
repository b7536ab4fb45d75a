#pragma once

#include <string>
#include <vector>

namespace platform {

// Finds the TTF the window draws system-font labels with. The font must cover CJK text, so the
// search asks for a Chinese-capable face: a configured path first, then $QZ_FONT, then fontconfig
// (fc-match for WenQuanYi Micro Hei, then any face for Chinese), then the usual Debian files.
class FontLocator {
public:
    static constexpr const char* kEnvVar = "QZ_FONT";
    static constexpr const char* kFamily = "WenQuanYi Micro Hei";

    struct Found {
        std::string path;  // "" when nothing usable was found
        std::string how;   // "configured", "QZ_FONT", "fontconfig" or "known path"
    };

    // A configured path that does not name a readable file is logged and skipped.
    static Found locate(const std::string& configured = "");
    // The files tried last, in order (fonts-wqy-microhei first).
    static const std::vector<std::string>& knownPaths();
    static bool isReadableFile(const std::string& path);

private:
    static std::string askFontconfig(const char* pattern);
};

}  // namespace platform
