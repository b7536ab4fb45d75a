// Reads arbitrary bytes as a layout document, once strictly and once collecting its faults: either
// way a bad document is a LayoutError, never a crash. Embedded documents resolve against the
// committed layouts (run from the repository root).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/ui/LayoutError.h"
#include "platform/ui/LayoutReader.h"

namespace {

// Made before main, so it outlives the exit handler that removes the folder.
std::filesystem::path madeFolder;

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        // One folder per process, so parallel workers (-jobs, -fork) do not overwrite each other's
        // input; removed at a normal exit (a crashed run leaves its input behind, which helps).
        auto made = std::filesystem::temp_directory_path() / ("qz_layout_fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made / "ccb");
        madeFolder = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(madeFolder, ignored);
        });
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
