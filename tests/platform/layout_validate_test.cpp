/*
 * Runs the layout validator over the committed layout documents, over a deliberately broken one
 * and over the example in the documentation. The validator returns its findings as a list of
 * texts, empty for a sound document, instead of stopping at the first fault. Tests that make their
 * own document write it to a temporary folder and add that folder to the shared search path. They
 * restore the path and delete the folder before they check the result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/ui/LayoutValidator.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct LayoutValidateTest : testsupport::ClientTest {};

// Every committed layout document, in ccb/ and in res/ccb/ (the search path's layout folder); the
// tests run in the repository's root.
TEST_F(LayoutValidateTest, EveryCommittedLayoutIsSound) {
    std::vector<std::string> files;
    for (const char* root : {"ccb", "res/ccb"}) {
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) files.push_back(entry.path().generic_string());
        }
    }
    // Without this the loop below would check nothing and pass, for instance when the tests run in
    // another folder.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        // The subtraction cannot wrap: the shortest possible path, such as ccb/x, already has five
        // characters.
        EXPECT_EQ(file.substr(file.size() - 5), ".ccbi") << file << ": layouts are .ccbi documents";
        const auto problems = LayoutValidator::validate(file);
        for (const std::string& p : problems) ADD_FAILURE() << p;
    }
}

TEST_F(LayoutValidateTest, CollectsEveryFaultWithFileAndNode) {
    const auto dir = std::filesystem::temp_directory_path() / ("qz_layout_validate_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ccb");
    const auto searchPaths = FileUtils::shared().getSearchPaths();
    FileUtils::shared().addSearchPath(dir.string(), true);
    std::ofstream(dir / "ccb/Broken.ccbi") << R"({"format": "qz-layout", "version": 1, "controller": "Other",
        "root": {"kind": "Node", "children": [
            {"kind": "Gadget", "outlet": "g"},
            {"kind": "Node", "outlet": "twice"},
            {"kind": "Sprite", "outlet": "twice"},
            {"kind": "SubDocument", "outlet": "sub", "properties": {"file": "ccb/Gone.ccbi"}}]}})";
    const auto problems = LayoutValidator::validate("ccb/Broken.ccbi");
    FileUtils::shared().setSearchPaths(searchPaths);
    std::filesystem::remove_all(dir);

    // The comparison fixes wording, number and order: the node faults come first in document
    // order, the controller last. Of the two nodes called "twice" the second is reported, and the
    // unknown kind does not keep its later siblings from being checked.
    const std::vector<std::string> expected = {
        "ccb/Broken.ccbi: node root/g: unknown kind \"Gadget\"",
        "ccb/Broken.ccbi: node root/twice: duplicate outlet \"twice\"",
        "ccb/Broken.ccbi: node root/sub: missing sub-document \"ccb/Gone.ccbi\"",
        "ccb/Broken.ccbi: controller \"Other\" is not the file's base name \"Broken\"",
    };
    EXPECT_EQ(problems, expected);
}

// The example of docs/layout-format.md is a sound document.
TEST_F(LayoutValidateTest, DocumentedExampleIsSound) {
    std::ifstream in("docs/layout-format.md");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto start = text.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The opening fence and its newline are 8 characters, so the example starts at `start + 8` and
    // is `end - start - 8` long.
    const auto end = text.find("```", start + 8);
    ASSERT_NE(end, std::string::npos);
    const auto dir = std::filesystem::temp_directory_path() / ("qz_layout_example_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ccb/views");
    // The base name chosen here must equal the controller named in the example, or the validator
    // would report a fault.
    std::ofstream(dir / "ccb/views/HelloView.ccbi") << text.substr(start + 8, end - start - 8);
    const auto searchPaths = FileUtils::shared().getSearchPaths();
    FileUtils::shared().addSearchPath(dir.string(), true);
    const auto problems = LayoutValidator::validate("ccb/views/HelloView.ccbi");
    FileUtils::shared().setSearchPaths(searchPaths);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(LayoutValidateTest, BaseNameCutsFolderAndEnding) {
    EXPECT_EQ(LayoutValidator::baseName("ccb/views/DialogView.ccbi"), "DialogView");
    EXPECT_EQ(LayoutValidator::baseName("Chain.ccbi"), "Chain");
    EXPECT_EQ(LayoutValidator::baseName("ccb/a.b/Name"), "Name");
}

}  // namespace
