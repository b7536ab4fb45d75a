#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using platform::FileSystem;

class FileSystemTest : public ::testing::Test {
protected:
    FileSystemTest() {
        base = fs::temp_directory_path() /
               ("qz-fs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
    }
    ~FileSystemTest() override { fs::remove_all(base); }

    void touch(const fs::path& path, const std::string& text = "x") { std::ofstream(path) << text; }

    fs::path base;
};

TEST_F(FileSystemTest, RemoveFileSucceedsWhenThereIsNoneAndRefusesAFolder) {
    touch(base / "patch.zip");
    EXPECT_TRUE(FileSystem::removeFile(base / "patch.zip"));
    EXPECT_FALSE(fs::exists(base / "patch.zip"));
    EXPECT_TRUE(FileSystem::removeFile(base / "patch.zip"));

    fs::create_directory(base / "folder");
    const FileSystem::Result result = FileSystem::removeFile(base / "folder");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "cannot remove " + (base / "folder").string() + ": is a folder");
    EXPECT_TRUE(fs::is_directory(base / "folder"));
}

TEST_F(FileSystemTest, FoldersAreMadeListedAndRemovedDepthFirstWithoutFollowingLinks) {
    ASSERT_TRUE(FileSystem::makeDirectories(base / "0.1.11/res/ccb"));
    EXPECT_TRUE(FileSystem::makeDirectories(base / "0.1.11/res/ccb"));
    touch(base / "0.1.11/src.lua");
    touch(base / "0.1.11/res/ccb/a.ccbi");
    fs::create_directories(base / "keep");
    touch(base / "keep/precious");
    fs::create_directory_symlink(base / "keep", base / "0.1.11/res/link");

    std::vector<std::string> names;
    ASSERT_TRUE(FileSystem::listDirectory(base / "0.1.11", names));
    EXPECT_EQ(names, (std::vector<std::string>{"res", "src.lua"}));

    ASSERT_TRUE(FileSystem::removeDirectory(base / "0.1.11"));
    EXPECT_FALSE(fs::exists(base / "0.1.11"));
    EXPECT_TRUE(fs::exists(base / "keep/precious"));
    EXPECT_TRUE(FileSystem::removeDirectory(base / "0.1.11"));  // gone already: nothing to do

    EXPECT_FALSE(FileSystem::removeDirectory(base / "keep/precious"));
    EXPECT_FALSE(FileSystem::listDirectory(base / "missing", names));
    EXPECT_TRUE(names.empty());
    touch(base / "file");
    const FileSystem::Result made = FileSystem::makeDirectories(base / "file/sub");
    EXPECT_FALSE(made);
    EXPECT_NE(made.error.find("cannot make folder " + (base / "file/sub").string()), std::string::npos);
}

TEST_F(FileSystemTest, FactsAndBasename) {
    touch(base / "a.zip", "12345");
    EXPECT_EQ(FileSystem::fileSize(base / "a.zip"), 5);
    EXPECT_EQ(FileSystem::fileSize(base / "none"), -1);
    EXPECT_EQ(FileSystem::fileSize(base), -1);
    EXPECT_TRUE(FileSystem::isRegularFile(base / "a.zip"));
    EXPECT_TRUE(FileSystem::isDirectory(base));
    EXPECT_FALSE(FileSystem::exists(base / "none"));

    EXPECT_EQ(FileSystem::basename("http://host/backstage/patch/0.1.11.zip"), "0.1.11.zip");
    EXPECT_EQ(FileSystem::basename("plain.zip"), "plain.zip");
    EXPECT_EQ(FileSystem::basename("dir/"), "");
}

TEST_F(FileSystemTest, AtomicWriteReplacesTheWholeFile) {
    touch(base / "store.json", "old content that is longer");
    ASSERT_TRUE(FileSystem::writeFileAtomically(base / "store.json", "new"));
    std::ifstream in(base / "store.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(fs::exists(base / "store.json.tmp"));
    EXPECT_FALSE(FileSystem::writeFileAtomically(base / "missing/store.json", "x"));
}

}  // namespace
