#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Static tables of a test's own, in a folder of the process searched before any other, so that
// the tables it does not write still come from where they did. Gone with the object.
class TableFolder {
public:
    explicit TableFolder(const std::string& prefix);
    ~TableFolder();
    TableFolder(const TableFolder&) = delete;
    TableFolder& operator=(const TableFolder&) = delete;

    // res/data/NAME.json with the text.
    void write(const std::string& name, const std::string& text) const;

    std::filesystem::path root;

private:
    std::vector<std::string> previous_;
};

}  // namespace testsupport
