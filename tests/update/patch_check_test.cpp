/*
 * Builds a small zip in the temp directory for each case, hands it to PatchCheck::checkEntries
 * with the root "0.1.11", and compares the returned text with the expected reason. An empty string
 * means the archive is accepted. A single path serves the whole loop, so each case overwrites the
 * archive of the one before.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/ZipBuilder.h"
#include "update/PatchCheck.h"

namespace {

namespace fs = std::filesystem;
using qz::PatchCheck;
using testsupport::ZipEntry;

// The entry checks refuse by themselves what the unpacker would refuse, so no archive holding such
// an entry is ever handed to it.
TEST(PatchCheckTest, EntriesTheUnpackerRefusesAreRefusedBeforeIt) {
    const fs::path archive = fs::temp_directory_path() / ("qz-patch-check-" + std::to_string(::getpid()) + ".zip");
    const std::string content = "sixteen bytes...";
    const struct {
        const char* name;
        ZipEntry entry;
        std::function<void()> damage;
        std::string why;
    } cases[] = {
        {"a link", {"0.1.11/res/link", "../../..", S_IFLNK | 0777}, {}, "a link"},
        {"a fifo", {"0.1.11/res/fifo", "", S_IFIFO | 0644}, {}, "not a file"},
        {"a device", {"0.1.11/res/disk", "", S_IFBLK | 0600}, {}, "not a file"},
        {"a character device", {"0.1.11/res/tty", "", S_IFCHR | 0600}, {}, "not a file"},
        {"an entry declaring 768 MiB",
         {"0.1.11/res/big.bin", content, 0, true},
         [&] {
             // The ZIP format stores the compressed and unpacked sizes as neighbouring 32-bit
             // little-endian fields. The pair 16, 16 is found and only its second half becomes 768
             // << 20 = 805306368, so the entry declares 768 MiB while still holding 16 bytes.
             const std::string size = testsupport::littleEndian32(static_cast<std::uint32_t>(content.size()));
             testsupport::replaceBytes(archive, size + size, size + testsupport::littleEndian32(768u << 20));
         },
         "the archive unpacks to more than"},
        {"a good file", {"0.1.11/res/a.txt", content}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good entry precedes the tested one, so the reason has to name the second entry.
        testsupport::writeZip(archive, {{"0.1.11/res/ok.txt", "ok"}, c.entry});
        if (c.damage) c.damage();
        const std::string why = PatchCheck::checkEntries(archive, "0.1.11");
        if (c.why.empty()) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find("\"" + c.entry.name + "\": " + c.why), std::string::npos) << why;
        }
    }
    fs::remove(archive);
}

}  // namespace
