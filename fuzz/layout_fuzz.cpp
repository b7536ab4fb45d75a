// Reads arbitrary bytes as a layout document, once strictly and once collecting its faults: either
// way a bad document is a LayoutError, never a crash. Embedded documents resolve against the
// committed layouts (run from the repository root).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/ui/LayoutError.h"
#include "platform/ui/LayoutReader.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        // One fixed folder: the fuzzer may end without running exit handlers, so nothing piles up.
        auto made = std::filesystem::temp_directory_path() / "qz_layout_fuzz";
        std::filesystem::create_directories(made / "ccb");
        const char* root = std::getenv("QZ_ROOT");
        platform::FileUtils::shared().setSearchPaths({made.string() + "/", root ? std::string(root) + "/" : "./"});
        return made;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = folder() / "ccb" / "Fuzz.ccbi";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        platform::LayoutReader reader;
        reader.readNodeGraphFromFile("ccb/Fuzz.ccbi");
    } catch (const platform::LayoutError&) {
    }
    try {
        std::vector<std::string> problems;
        platform::LayoutReader reader;
        reader.setProblemSink(&problems);
        reader.readNodeGraphFromFile("ccb/Fuzz.ccbi");
    } catch (const platform::LayoutError&) {
    }
    return 0;
}
