/*
 * Picks a font file by trying sources from the most specific to the most general and returning the
 * first that can be opened. locate tests each candidate with isReadableFile, including the answer
 * that askFontconfig reads from a child process. A bad configured path or environment value is
 * logged, and the search goes on.
 */
#include "platform/sdl/FontLocator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Console.h"

namespace platform {

const std::vector<std::string>& FontLocator::knownPaths() {
    static const std::vector<std::string> paths = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    };
    return paths;
}

bool FontLocator::isReadableFile(const std::string& path) {
    // With an error code the check returns false instead of throwing. Opening the file afterwards
    // also rules out one that exists but may not be read.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    return std::ifstream(path, std::ios::binary).good();
}

// The patterns are fixed strings of this file: nothing from outside reaches the command line.
std::string FontLocator::askFontconfig(const char* pattern) {
    // The format prints just the path, and the single quotes keep the shell from splitting the
    // pattern at its spaces.
    const std::string command = std::string("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    // An empty answer is enough to report failure, since isReadableFile refuses it and locate
    // moves on.
    if (!pipe) return "";
    std::string out;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0 && out.size() < 4096) out.append(buffer, n);
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

FontLocator::Found FontLocator::locate(const std::string& configured) {
    if (!configured.empty()) {
        if (isReadableFile(configured)) return {configured, "configured"};
        Console::shared().print("[ERR] font: the configured font is not a readable file: " + configured);
    }
    // A variable that is set but empty counts as unset and is not logged.
    if (const char* env = std::getenv(kEnvVar); env && *env) {
        if (isReadableFile(env)) return {env, kEnvVar};
        Console::shared().print(std::string("[ERR] font: ") + kEnvVar + " is not a readable file: " + env);
    }
    for (const char* pattern : {"WenQuanYi Micro Hei:lang=zh-cn", ":lang=zh-cn"}) {
        const std::string path = askFontconfig(pattern);
        if (isReadableFile(path)) return {path, "fontconfig"};
    }
    for (const std::string& path : knownPaths()) {
        if (isReadableFile(path)) return {path, "known path"};
    }
    return {};
}

}  // namespace platform
