#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A file that could not be found or read.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the client finds its files: an ordered list of search paths (the patch folders go in front
// of the shipped content), and the writable folder where downloads and saved state go.
class FileUtils {
public:
    static FileUtils& shared();

    // The search paths, first match wins. An entry "" stands for the working directory; every
    // other entry is kept with a trailing "/".
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The writable folder, with a trailing "/": $XDG_DATA_HOME/qz_client/ or
    // ~/.local/share/qz_client/ unless one was set (tests point it at a temporary folder).
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);  // "" goes back to the default

    // The first search path under which `filename` exists, joined with it and made absolute; an
    // absolute path is returned as it is. "" when the file is found nowhere.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    // The whole content of a file found through the search paths; throws FileError when the file
    // is missing or cannot be read.
    std::string getStringFromFile(const std::string& filename) const;

private:
    FileUtils();

    std::vector<std::string> searchPaths_;
    std::string writablePath_;
};

}  // namespace platform
