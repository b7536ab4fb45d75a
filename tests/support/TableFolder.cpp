/*
 * Puts a temporary folder at the head of the shared search paths and writes JSON tables into it;
 * the destructor restores the paths, then deletes the folder.
 */
#include "support/TableFolder.h"

#include <unistd.h>

#include <fstream>

#include "platform/FileUtils.h"

namespace testsupport {

namespace fs = std::filesystem;

TableFolder::TableFolder(const std::string& prefix)
    : root(fs::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    fs::create_directories(root / "res/data");
    // Saved before the folder is added, so restoring also drops it.
    previous_ = platform::FileUtils::shared().getSearchPaths();
    platform::FileUtils::shared().addSearchPath(root.string(), true);
}

TableFolder::~TableFolder() {
    platform::FileUtils::shared().setSearchPaths(previous_);
    // With an error code remove_all() does not throw for file system errors, which in a destructor
    // would end the process.
    std::error_code ec;
    fs::remove_all(root, ec);
}

void TableFolder::write(const std::string& name, const std::string& text) const {
    std::ofstream(root / "res/data" / (name + ".json")) << text;
}

}  // namespace testsupport
