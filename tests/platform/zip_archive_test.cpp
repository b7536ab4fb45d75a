#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "platform/ZipArchive.h"

namespace {

namespace fs = std::filesystem;
using platform::ZipArchive;

struct ZipEntry {
    std::string name;
    std::string content;
    bool directory = false;
    bool link = false;  // stored with the Unix link type, the content being the link's target
};

// Writes a zip with libzip itself, so no binary fixture is kept in the tree.
void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& entry : entries) {
        zip_int64_t index = 0;
        if (entry.directory) {
            index = zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source = zip_source_buffer(zip, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        }
        ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(zip);
        if (entry.link) {
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    ASSERT_EQ(zip_close(zip), 0);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) found.push_back(fs::relative(entry.path(), root));
    std::sort(found.begin(), found.end());
    return found;
}

class ZipArchiveTest : public ::testing::Test {
protected:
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
    const std::string big(200000, 'x');
    writeZip(archive(), {{"0.1.11/", "", true},
                         {"0.1.11/src/main.lua", "print('patched')"},
                         {"0.1.11/res/ccb/views/Login.ccbi", "{}"},
                         {"./0.1.11/res/data/big.json", big},
                         {"0.1.11/res/empty.txt", ""}});
    fs::create_directories(target / "0.1.11" / "src");
    std::ofstream(target / "0.1.11" / "src" / "main.lua") << "old";

    const ZipArchive::Result result = ZipArchive::unpack(archive(), target);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.files, 4u);
    EXPECT_EQ(readFile(target / "0.1.11/src/main.lua"), "print('patched')");
    EXPECT_EQ(readFile(target / "0.1.11/res/ccb/views/Login.ccbi"), "{}");
    EXPECT_EQ(readFile(target / "0.1.11/res/data/big.json"), big);
    EXPECT_TRUE(fs::is_regular_file(target / "0.1.11/res/empty.txt"));
}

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
        EXPECT_NE(result.error.find("\"" + c.name + "\""), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.why), std::string::npos) << result.error;
        EXPECT_EQ(result.files, 0u);
        EXPECT_TRUE(tree(target).empty());
        EXPECT_EQ(tree(base / "outside"), std::vector<std::string>{"writable"});
        EXPECT_FALSE(fs::exists("/abs"));
    }
}

TEST_F(ZipArchiveTest, LinksInTheArchiveOrAlreadyInTheFolderAreNeverFollowed) {
    writeZip(archive(), {{"0.1.11/ok.txt", "fine"}, {"0.1.11/escape", "../../outside", false, true}});
    ZipArchive::Result result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("\"0.1.11/escape\": a link"), std::string::npos) << result.error;
    EXPECT_TRUE(tree(target).empty());

    // A link left in the writable folder (by anyone) must not carry a write out of it.
    fs::create_directories(base / "elsewhere");
    fs::create_directory_symlink(base / "elsewhere", target / "0.1.11");
    writeZip(archive(), {{"0.1.11/src/main.lua", "evil"}});
    result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("is a link"), std::string::npos) << result.error;
    EXPECT_TRUE(fs::is_empty(base / "elsewhere"));

    fs::remove(target / "0.1.11");
    fs::create_directories(target / "0.1.11");
    fs::create_symlink(base / "elsewhere" / "stolen", target / "0.1.11" / "file");
    writeZip(archive(), {{"0.1.11/file", "evil"}});
    result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(base / "elsewhere" / "stolen"));
}

TEST_F(ZipArchiveTest, SizeLimitsAndDamagedArchivesAreRefusedClearly) {
    writeZip(archive(), {{"a.txt", std::string(600, 'a')}, {"b.txt", std::string(600, 'b')}});
    ZipArchive::Limits limits;
    limits.maxTotalBytes = 1000;
    ZipArchive::Result result = ZipArchive::unpack(archive(), target, limits);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("\"b.txt\": the archive unpacks to more than 1000 bytes"), std::string::npos)
        << result.error;
    EXPECT_TRUE(tree(target).empty());

    limits = {};
    limits.maxEntries = 1;
    EXPECT_FALSE(ZipArchive::unpack(archive(), target, limits));

    std::ofstream(archive(), std::ios::binary) << "PK\x03\x04 this is not really a zip";
    result = ZipArchive::unpack(archive(), target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("cannot open"), std::string::npos) << result.error;

    result = ZipArchive::unpack(base / "missing.zip", target);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("missing.zip"), std::string::npos);
}

}  // namespace
