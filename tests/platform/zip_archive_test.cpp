/*
 * Builds small zip archives, unpacks them into a temporary folder and compares the resulting tree
 * with what should be there. The unpacker under test checks entries, writes them to a staging
 * folder inside the target and moves them into place at the end, either in one call or through
 * repeated steps. Most tests here are about refusal: bad names, links, obstacles, damage and
 * limits must give an error that names the reason and leave the target as it was. That is why the
 * tree is listed in full after a failure, folders included.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "platform/ZipArchive.h"
#include "support/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using platform::ZipArchive;

using testsupport::writeZip;
using testsupport::ZipEntry;

// A file that cannot be opened reads as an empty string, so this cannot tell a missing file from
// an empty one.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lists folders as well as files, so an empty folder left behind shows up. The paths are sorted
// because directory order is unspecified. A link to a folder is listed but not entered.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) found.push_back(fs::relative(entry.path(), root));
    std::sort(found.begin(), found.end());
    return found;
}

class ZipArchiveTest : public ::testing::Test {
protected:
    // The target lies two levels below the base, so an entry such as "../x" that escaped would
    // land in "outside", where a test can see it and the destructor removes it.
    ZipArchiveTest() {
        base = fs::temp_directory_path() /
               ("qz-zip-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "outside");
        target = base / "outside" / "writable";
        fs::create_directories(target);
    }
    ~ZipArchiveTest() override { fs::remove_all(base); }

    fs::path base, target;
    fs::path archive() const { return base / "patch.zip"; }
};

TEST_F(ZipArchiveTest, UnpacksFoldersAndFilesUnderTheTarget) {
    // Large enough to need more than one piece of writing, so the joins between pieces are checked
    // as well.
    const std::string big(200000, 'x');
    writeZip(archive(), {{"0.1.11/", ""},
                         {"0.1.11/src/main.lua", "print('patched')"},
                         {"0.1.11/res/ccb/views/Login.ccbi", "{}"},
                         {"./0.1.11/res/data/big.json", big},
                         {"0.1.11/res/empty.txt", ""}});
    // The target already holds the same folder, with one file the archive replaces and one it does
    // not mention.
    fs::create_directories(target / "0.1.11" / "src");
    std::ofstream(target / "0.1.11" / "src" / "main.lua") << "old";
    std::ofstream(target / "0.1.11" / "src" / "other.lua") << "kept";

    const ZipArchive::Result result = ZipArchive::unpack(archive(), target);
    ASSERT_TRUE(result) << result.error;
    // Five entries but four files: the folder entry "0.1.11/" is not counted.
    EXPECT_EQ(result.files, 4u);
    EXPECT_EQ(readFile(target / "0.1.11/src/main.lua"), "print('patched')");
    EXPECT_EQ(readFile(target / "0.1.11/res/ccb/views/Login.ccbi"), "{}");
    EXPECT_EQ(readFile(target / "0.1.11/res/data/big.json"), big);
    // Checked by type, since reading a missing file would give the same empty text.
    EXPECT_TRUE(fs::is_regular_file(target / "0.1.11/res/empty.txt"));
    // Moving into place merges with an existing folder and does not replace it as a whole.
    EXPECT_EQ(readFile(target / "0.1.11/src/other.lua"), "kept");
    EXPECT_FALSE(fs::exists(target / ZipArchive::kStagingName));
}

// A step does a bounded piece: an archive of many files takes at least a step per file, nothing
// reaches the target before the last steps, and an unpack dropped half-way leaves the disk as it was.
TEST_F(ZipArchiveTest, AnUnpackInStepsPutsEverythingInPlaceOnlyAtTheEnd) {
    std::vector<ZipEntry> entries;
    const std::string big(100 * 1024, 'b');  // two pieces of writing each
    for (int i = 0; i < 40; ++i) entries.push_back({"0.1.11/res/f" + std::to_string(i) + ".txt", big});
    writeZip(archive(), entries);
    std::ofstream(target / "keep.txt") << "kept";
    const auto limits = ZipArchive::Limits{};

    // Zero in firstInPlace means the folder has not been seen yet, which works because steps is
    // already 1 at the first look.
    int steps = 0, firstInPlace = 0;
    ZipArchive unpack(archive(), target, limits);
    // step() returns true once the unpack has ended, and that last call is not counted. The result
    // is read only after it.
    while (!unpack.step(0)) {
        ++steps;
        if (!firstInPlace && fs::exists(target / "0.1.11")) firstInPlace = steps;
    }
    ASSERT_TRUE(unpack.result()) << unpack.result().error;
    // Forty files of two pieces each make at least 80 steps.
    EXPECT_GE(steps, 80);
    // With 100 counted steps, say, the folder may first appear after step 98, 99 or 100. If it
    // appeared only in the final uncounted call, firstInPlace would still be 0 and this would
    // fail.
    EXPECT_GE(firstInPlace, steps - 2);  // one of the last pieces moves the folder
    EXPECT_EQ(unpack.result().files, 40u);
    EXPECT_EQ(readFile(target / "0.1.11/res/f39.txt"), big);
    EXPECT_FALSE(fs::exists(target / ZipArchive::kStagingName));

    // Removes the finished unpack, so that the tree check below sees only what the dropped one
    // leaves.
    fs::remove_all(target / "0.1.11");
    {
        ZipArchive dropped(archive(), target, limits);
        // Half of the steps is past the start of writing but well before the move, so the staging
        // folder exists while the target's own content is untouched.
        for (int i = 0; i < steps / 2; ++i) ASSERT_FALSE(dropped.step(0));
        EXPECT_TRUE(fs::exists(target / ZipArchive::kStagingName));
    }
    // The destructor of the unfinished unpack has removed the staging folder and everything in it.
    EXPECT_EQ(tree(target), std::vector<std::string>{"keep.txt"});
}

// What lies in the target is checked for every entry before anything moves: a folder where a file
// goes, or a file where a folder goes, fails the unpack with the target as it was.
TEST_F(ZipArchiveTest, SomethingInTheWayInTheTargetFailsBeforeAnythingMoves) {
    // Three top folders, with the obstacle in the first or the last of them. In the second case
    // 0.1.11 and 0.1.12 could be moved without trouble, so a check made only while moving would
    // leave them behind.
    writeZip(archive(), {{"0.1.11/res/a.txt", "a"}, {"0.1.12/b.txt", "b"}, {"0.1.13/c/d.txt", "d"}});
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string why;
    } cases[] = {
        {"a folder in place of a file", [&] { fs::create_directories(target / "0.1.11/res/a.txt"); }, "is a folder"},
        {"a file in place of a folder", [&] { std::ofstream(target / "0.1.13") << "file"; }, "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty target, so that one case's obstacle does not reach the next. The
        // obstacle has to be arranged after this and before the listing.
        fs::remove_all(target);
        fs::create_directories(target);
        c.arrange();
        const std::vector<std::string> before = tree(target);
        const ZipArchive::Result result = ZipArchive::unpack(archive(), target);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(c.why), std::string::npos) << result.error;
        EXPECT_EQ(tree(target), before);
    }
}

// A staging folder left by a crash goes with the next unpack; an entry may not take its name.
TEST_F(ZipArchiveTest, TheStagingFolderIsTheUnpacksOwn) {
    // Imitates a crash: the stale file lies under the same folder name as the new entry, so
    // reusing the staging folder would carry it into the target.
    fs::create_directories(target / ZipArchive::kStagingName / "0.1.11");
    std::ofstream(target / ZipArchive::kStagingName / "0.1.11" / "stale.txt") << "stale";
    writeZip(archive(), {{"0.1.11/a.txt", "a"}});
    ASSERT_TRUE(ZipArchive::unpack(archive(), target));
    EXPECT_EQ(tree(target), (std::vector<std::string>{"0.1.11", "0.1.11/a.txt"}));

    // An entry under this name would be mixed up with the unpacker's own files, so it is refused
    // by name.
    writeZip(archive(), {{std::string(ZipArchive::kStagingName) + "/a.txt", "a"}});
    const ZipArchive::Result result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("the name of the staging folder"), std::string::npos) << result.error;
}

// Names are judged as text, before any file is made. From the target, "a/../../x" goes into a,
// back to the target, then up to "outside", so it leaves. "a/.." is refused too, although it only
// leads back to the target itself. Backslashes and drive letters are refused on this platform as
// well.
TEST_F(ZipArchiveTest, AnEntryOutsideTheFolderFailsTheWholeUnpackBeforeAnythingIsWritten) {
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {"../x", "leaves the target folder"}, {"/abs", "absolute path"}, {"a/../../x", "leaves the target folder"},
        {"a/..", "leaves the target folder"}, {"..\\x", "backslash"},    {"C:/x", "drive path"},
        {"a/b\nc", "control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good entry comes first: it must not be written either.
        writeZip(archive(), {{"0.1.11/good.txt", "fine"}, {c.name, "evil"}});
        const ZipArchive::Result result = ZipArchive::unpack(archive(), target);
        EXPECT_FALSE(result);
        // The error quotes the entry's name as it is in the archive, even with a line break in it.
        EXPECT_NE(result.error.find("\"" + c.name + "\""), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.why), std::string::npos) << result.error;
        EXPECT_EQ(result.files, 0u);
        EXPECT_TRUE(tree(target).empty());
        // "../x" and "a/../../x" would show up here, one level above the target.
        EXPECT_EQ(tree(base / "outside"), std::vector<std::string>{"writable"});
        EXPECT_FALSE(fs::exists("/abs"));
    }
}

TEST_F(ZipArchiveTest, LinksInTheArchiveOrAlreadyInTheFolderAreNeverFollowed) {
    // The mode marks the second entry as a symbolic link, whose content is the path it points to.
    // The good entry before it must not be written either.
    writeZip(archive(), {{"0.1.11/ok.txt", "fine"}, {"0.1.11/escape", "../../outside", S_IFLNK | 0777}});
    ZipArchive::Result result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("\"0.1.11/escape\": a link"), std::string::npos) << result.error;
    EXPECT_TRUE(tree(target).empty());

    // A link left in the writable folder (by anyone) must not carry a write out of it.
    fs::create_directories(base / "elsewhere");
    // Now the link is in the target and the archive is harmless: writing through 0.1.11 would put
    // src/main.lua into "elsewhere".
    fs::create_directory_symlink(base / "elsewhere", target / "0.1.11");
    writeZip(archive(), {{"0.1.11/src/main.lua", "evil"}});
    result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("is a link"), std::string::npos) << result.error;
    EXPECT_TRUE(fs::is_empty(base / "elsewhere"));

    fs::remove(target / "0.1.11");
    fs::create_directories(target / "0.1.11");
    // This link points to a file that does not exist. Opening it for writing would create "stolen"
    // outside the target, so a check that only asks whether the path exists would miss it.
    fs::create_symlink(base / "elsewhere" / "stolen", target / "0.1.11" / "file");
    writeZip(archive(), {{"0.1.11/file", "evil"}});
    result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(base / "elsewhere" / "stolen"));
}

// An entry that fails while it is written leaves the disk as it was: no file of the archive and no
// folder it made, beside a file that was there before.
TEST_F(ZipArchiveTest, AnEntryThatFailsWhileWrittenLeavesNothingBehind) {
    // The CRC case looks for these 29 bytes in the archive and swaps in a text of the same length,
    // so offsets and sizes stay right and only the checksum is wrong.
    const std::string content = "the content of a patched file";
    // The first two cases clash inside the archive itself and need no damage; the last two change
    // bytes after the archive is written. A good entry comes first in all four, so there is
    // something to clean up.
    const struct {
        const char* name;
        std::vector<ZipEntry> entries;
        std::function<void()> damageIt;
        std::string why;
    } cases[] = {
        {"a file then a folder of its name",
         {{"0.1.11/one.txt", "1"}, {"0.1.11/res", "file"}, {"0.1.11/res/two.txt", "2"}},
         [] {},
         "is not a folder"},
        {"a folder then a file of its name",
         {{"0.1.11/res/one.txt", "1"}, {"0.1.11/res", "file"}},
         [] {},
         "Is a directory"},
        {"a wrong CRC",
         {{"0.1.11/res/one.txt", "1"}, {"0.1.11/res/deep/bad.txt", content, 0, true}},
         [&] { testsupport::replaceBytes(archive(), content, "THE content of a patched file"); },
         "CRC error"},
        {"a size larger than the content",
         {{"0.1.11/res/one.txt", "1"}, {"0.1.11/res/deep/bad.txt", content, 0, true}},
         [&] {
             // A zip header holds the compressed size directly before the unpacked size. Both are
             // 29 here, so the pair 29, 29 is found and becomes 29, 39: the entry promises ten
             // bytes more than it has.
             const std::string size = testsupport::littleEndian32(static_cast<std::uint32_t>(content.size()));
             testsupport::replaceBytes(
                 archive(), size + size,
                 testsupport::littleEndian32(static_cast<std::uint32_t>(content.size())) +
                     testsupport::littleEndian32(static_cast<std::uint32_t>(content.size() + 10)));
         },
         "\"0.1.11/res/deep/bad.txt\": cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(target);
        fs::create_directories(target);
        // A file that was there before, so that a cleanup which empties the whole target is caught
        // too.
        std::ofstream(target / "keep.txt") << "kept";
        writeZip(archive(), c.entries);
        // Must follow writeZip, since it edits the finished archive.
        c.damageIt();
        const ZipArchive::Result result = ZipArchive::unpack(archive(), target);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(c.why), std::string::npos) << result.error;
        EXPECT_EQ(tree(target), std::vector<std::string>{"keep.txt"});
        EXPECT_EQ(readFile(target / "keep.txt"), "kept");
    }
}

TEST_F(ZipArchiveTest, SizeLimitsAndDamagedArchivesAreRefusedClearly) {
    // The limit counts unpacked bytes, as repeated letters take little room in the archive. The
    // first 600 fit under 1000 and the second bring the sum to 1200, so the error names b.txt.
    writeZip(archive(), {{"a.txt", std::string(600, 'a')}, {"b.txt", std::string(600, 'b')}});
    ZipArchive::Limits limits;
    limits.maxTotalBytes = 1000;
    ZipArchive::Result result = ZipArchive::unpack(archive(), target, limits);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("\"b.txt\": the archive unpacks to more than 1000 bytes"), std::string::npos)
        << result.error;
    EXPECT_TRUE(tree(target).empty());

    // Back to the defaults, so that only the entry count can refuse the archive: two entries
    // against a limit of one.
    limits = {};
    limits.maxEntries = 1;
    EXPECT_FALSE(ZipArchive::unpack(archive(), target, limits));

    // Begins with the signature of a zip entry but has no directory at the end, so looking at the
    // first bytes alone would accept it.
    std::ofstream(archive(), std::ios::binary) << "PK\x03\x04 this is not really a zip";
    result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("cannot open"), std::string::npos) << result.error;

    result = ZipArchive::unpack(base / "missing.zip", target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("missing.zip"), std::string::npos);
}

}  // namespace
