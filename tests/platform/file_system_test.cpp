/*
 * Checks the file helpers against a real folder on disk. Each test works in its own temporary
 * folder, sets up files, folders and links with std::filesystem, calls FileSystem, and then looks
 * at the disk independently of it. Much of the weight lies on removal: it succeeds when there is
 * nothing to remove, refuses the wrong kind of entry, and takes away a link without touching its
 * target. Failures come back as a result that tests false and has an error text.
 */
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
    // The test name and process id in the folder name keep tests and parallel runs apart. Clearing
    // it first matters because a crashed run may have left files under a process id that is now
    // used again.
    FileSystemTest() {
        base = fs::temp_directory_path() /
               ("qz-fs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
    }
    ~FileSystemTest() override { fs::remove_all(base); }

    // The parent folder must exist: the stream reports no error here, and the file would just be
    // absent.
    void touch(const fs::path& path, const std::string& text = "x") { std::ofstream(path) << text; }

    fs::path base;
};

// Removal is judged by the end state: no file there counts as success, so the second call passes
// too. A folder is refused even when empty.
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
    // Making folders that already exist is a success, so callers need not check first.
    EXPECT_TRUE(FileSystem::makeDirectories(base / "0.1.11/res/ccb"));
    touch(base / "0.1.11/src.lua");
    touch(base / "0.1.11/res/ccb/a.ccbi");
    fs::create_directories(base / "keep");
    touch(base / "keep/precious");
    // The link sits inside the tree about to be removed and points outside it. A removal that
    // descended through it would delete keep/precious.
    fs::create_directory_symlink(base / "keep", base / "0.1.11/res/link");

    std::vector<std::string> names;
    ASSERT_TRUE(FileSystem::listDirectory(base / "0.1.11", names));
    // The comparison is exact, so the listing must be sorted and hold bare names of direct entries
    // only; std::filesystem itself promises no order.
    EXPECT_EQ(names, (std::vector<std::string>{"res", "src.lua"}));

    ASSERT_TRUE(FileSystem::removeDirectory(base / "0.1.11"));
    EXPECT_FALSE(fs::exists(base / "0.1.11"));
    EXPECT_TRUE(fs::exists(base / "keep/precious"));
    EXPECT_TRUE(FileSystem::removeDirectory(base / "0.1.11"));  // gone already: nothing to do

    EXPECT_FALSE(FileSystem::removeDirectory(base / "keep/precious"));
    EXPECT_FALSE(FileSystem::listDirectory(base / "missing", names));
    // The vector still held the two names from the earlier listing, so a failed call must empty it
    // rather than leave old results behind.
    EXPECT_TRUE(names.empty());
    touch(base / "file");
    // A regular file stands where a parent folder would be needed, so the folder cannot be made.
    const FileSystem::Result made = FileSystem::makeDirectories(base / "file/sub");
    EXPECT_FALSE(made);
    EXPECT_NE(made.error.find("cannot make folder " + (base / "file/sub").string()), std::string::npos);
}

// A link where a folder or file is to be removed goes itself, however the path is spelled: the
// trailing "/" or "/." would otherwise make the kernel resolve it and empty its target.
TEST_F(FileSystemTest, ALinkAtThePathIsRemovedNotFollowed) {
    fs::create_directories(base / "outside");
    touch(base / "outside/a");
    touch(base / "outside/b");
    fs::create_directories(base / "w");
    const std::string w = (base / "w").string();
    for (const std::string& spelling :
         {w + "/0.1.11", w + "/0.1.11/", w + "/0.1.11/.", w + "//0.1.11//", w + "/./0.1.11/./"}) {
        SCOPED_TRACE(spelling);
        fs::remove(base / "w/0.1.11");  // a link a failed case left
        fs::create_directory_symlink(base / "outside", base / "w/0.1.11");
        const FileSystem::Result removed = FileSystem::removeDirectory(spelling);
        EXPECT_TRUE(removed) << removed.error;
        // symlink_status looks at the link itself. A plain exists follows it, and would call a
        // link whose target was deleted absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(base / "w/0.1.11")));
        EXPECT_TRUE(fs::exists(base / "outside/a") && fs::exists(base / "outside/b"));

        // Clears the way if the removal above failed, as creating the next link over an old one
        // would throw.
        fs::remove(base / "w/0.1.11");
        // Now the link leads to a file, and the spellings with a trailing slash still have to
        // remove the link.
        fs::create_symlink(base / "outside/a", base / "w/0.1.11");
        EXPECT_TRUE(FileSystem::removeFile(spelling));
        EXPECT_FALSE(fs::exists(fs::symlink_status(base / "w/0.1.11")));
        EXPECT_TRUE(fs::exists(base / "outside/a"));
        fs::remove(base / "w/0.1.11");
    }
    // ".." would name a different folder depending on the links on the way: refused.
    const FileSystem::Result up = FileSystem::removeDirectory(w + "/0.1.11/..");
    // Read as plain text, the path comes down to w itself, hence the check that w is still there.
    EXPECT_FALSE(up);
    EXPECT_NE(up.error.find("\"..\""), std::string::npos) << up.error;
    EXPECT_TRUE(fs::is_directory(base / "w"));
    // The path does lead to an existing file; it is refused for its ".." alone.
    EXPECT_FALSE(FileSystem::removeFile(w + "/../outside/a"));
    EXPECT_TRUE(fs::exists(base / "outside/a"));
}

TEST_F(FileSystemTest, FactsAndBasename) {
    touch(base / "a.zip", "12345");
    EXPECT_EQ(FileSystem::fileSize(base / "a.zip"), 5);
    EXPECT_EQ(FileSystem::fileSize(base / "none"), -1);
    // A folder has no file size either, so -1 covers both a missing path and a path that is no
    // regular file.
    EXPECT_EQ(FileSystem::fileSize(base), -1);
    EXPECT_TRUE(FileSystem::isRegularFile(base / "a.zip"));
    EXPECT_TRUE(FileSystem::isDirectory(base));
    EXPECT_FALSE(FileSystem::exists(base / "none"));

    EXPECT_EQ(FileSystem::basename("http://host/backstage/patch/0.1.11.zip"), "0.1.11.zip");
    EXPECT_EQ(FileSystem::basename("plain.zip"), "plain.zip");
    // The result is whatever follows the last slash, which is nothing here.
    EXPECT_EQ(FileSystem::basename("dir/"), "");
}

TEST_F(FileSystemTest, AtomicWriteReplacesTheWholeFile) {
    // The old text is longer than the new one, so an overwrite that did not truncate would leave a
    // tail after "new".
    touch(base / "store.json", "old content that is longer");
    ASSERT_TRUE(FileSystem::writeFileAtomically(base / "store.json", "new"));
    std::ifstream in(base / "store.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(fs::exists(base / "store.json.tmp"));
    // The parent folder is not created on the way; the write fails instead.
    EXPECT_FALSE(FileSystem::writeFileAtomically(base / "missing/store.json", "x"));
}

}  // namespace
