/*
 * Exercises a store of text values against a real folder, checking what is on disk after flushes,
 * failed writes, damaged input and destruction. The fixture gives a test its own temporary folder;
 * a store opened on that folder loads its JSON file, takes changes in memory and writes them on
 * flush or when destroyed. The checks then look at the file itself, at files renamed aside with
 * ".corrupt-" in their name, and at the console text captured by the base fixture. A second store
 * opened on the same folder shows that a value reached the disk and not only memory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Json.h"
#include "platform/UserDefault.h"
#include "support/ClientTest.h"

namespace {

namespace fs = std::filesystem;
using platform::UserDefault;

// Reads in binary so bytes compare exactly. A file that cannot be opened gives an empty string, so
// existence has to be checked separately.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class UserDefaultTest : public testsupport::ClientTest {
protected:
    // The test name and process id keep test processes running side by side out of each other's
    // folder. Whatever an earlier run left under the same name is removed first, so a store starts
    // with no file.
    UserDefaultTest() {
        folder = fs::temp_directory_path() /
                 ("qz-userdefault-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~UserDefaultTest() override { fs::remove_all(folder); }

    fs::path file() const { return folder / UserDefault::kFileName; }
    // Directory order is unspecified, so callers rely on the position of an entry only when
    // exactly one is expected.
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(entry.path());
        }
        return found;
    }

    fs::path folder;
};

TEST_F(UserDefaultTest, FlushWritesOneJsonFileThatTheNextStoreReads) {
    {
        UserDefault store(folder);
        store.setStringForKey("Music", "1,0");
        store.setStringForKey("username", "张三 & co");
        EXPECT_TRUE(store.hasUnsavedChanges());
        EXPECT_FALSE(fs::exists(file()));  // nothing is written before a flush
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.hasUnsavedChanges());
        store.setStringForKey("version_paths", "0.1.11,0.1.12");  // the destructor stores this one
    }
    // Parsed values are compared, not text, so key order and spacing in the file are free. The
    // inner block has ended by now, so the value set after the flush must be there too.
    EXPECT_EQ(platform::Json::parse(readFile(file())),
              (platform::Json{{"Music", "1,0"}, {"username", "张三 & co"}, {"version_paths", "0.1.11,0.1.12"}}));
    EXPECT_FALSE(fs::exists(file().string() + ".tmp"));

    UserDefault again(folder);
    EXPECT_EQ(again.getStringForKey("username"), "张三 & co");
    // A missing key reads as an empty text unless the caller passes a default.
    EXPECT_EQ(again.getStringForKey("logined_servers"), "");
    EXPECT_EQ(again.getStringForKey("logined_servers", "none"), "none");
    EXPECT_TRUE(setAsideFiles().empty());
    EXPECT_EQ(console.text(), "");
}

TEST_F(UserDefaultTest, AFailedOrInterruptedWriteLeavesTheStoredFileWhole) {
    {
        UserDefault store(folder);
        store.setStringForKey("Music", "1,1");
        ASSERT_TRUE(store.flush());
    }
    // Taken after the first store is destroyed, so these are the final bytes that the failed write
    // below must not change.
    const std::string stored = readFile(file());

    // A crash mid-write leaves a half-written temporary file behind; the store never reads it.
    writeFile(file().string() + ".tmp", "{\"Music\": \"0,");
    UserDefault store(folder);
    EXPECT_EQ(store.getStringForKey("Music"), "1,1");

    // A write that cannot happen keeps the old file and the unsaved value, and says so.
    fs::remove(file().string() + ".tmp");
    // A folder under the temporary file's name makes opening it for writing fail even for root,
    // which removing write permission would not.
    fs::create_directory(file().string() + ".tmp");
    store.setStringForKey("Music", "0,0");
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_TRUE(console.contains("[ERR] UserDefault: cannot write"));
    EXPECT_EQ(readFile(file()), stored);
    // Memory and disk differ on purpose here: the store answers with the new value while the file
    // still holds "1,1".
    EXPECT_EQ(store.getStringForKey("Music"), "0,0");

    // With the obstacle gone, flushing again is enough. The value is not set a second time,
    // because the failed flush left it pending.
    fs::remove(file().string() + ".tmp");
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(UserDefault(folder).getStringForKey("Music"), "0,0");
}

TEST_F(UserDefaultTest, ADamagedFileIsLoggedAndSetAsideNotEmptied) {
    // The four inputs are an object cut short, valid JSON that is not an object, an empty file and
    // bytes that are not valid UTF-8.
    for (const std::string& damaged :
         {std::string("{\"Music\": \"1,"), std::string("[\"Music\"]"), std::string(""), std::string("\xff\xfe{}")}) {
        SCOPED_TRACE(damaged);
        // Clears the previous round's file, so that exactly one set-aside file can be expected
        // below.
        for (const auto& old : setAsideFiles()) fs::remove(old);
        console.clear();
        writeFile(file(), damaged);

        UserDefault store(folder);
        EXPECT_EQ(store.getStringForKey("Music"), "");
        EXPECT_TRUE(console.contains("[ERR] UserDefault: " + file().string() + " is damaged"));
        const auto aside = setAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(store.setAsidePath(), aside.front());
        // The set-aside file must hold the damaged bytes unchanged, so nothing a user had is lost.
        EXPECT_EQ(readFile(aside.front()), damaged);
        EXPECT_FALSE(fs::exists(file()));

        // After setting the bad file aside the store works as a fresh one and can write a new file
        // under the usual name.
        store.setStringForKey("Music", "1,1");
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(UserDefault(folder).getStringForKey("Music"), "1,1");
        fs::remove(file());
    }
}

TEST_F(UserDefaultTest, ValuesThatAreNotTextsAreSetAsideAndTheOtherKeysKept) {
    // Of the four values, the number 1 and the null are not texts, which gives the count of 2
    // expected in the log.
    writeFile(file(), R"({"username": "li", "Music": 1, "StoryChapter": "1-2|3-4", "x": null})");
    {
        UserDefault store(folder);
        EXPECT_EQ(store.getStringForKey("username"), "li");
        EXPECT_EQ(store.getStringForKey("StoryChapter"), "1-2|3-4");
        // A value that was dropped counts as missing, so the default is returned and not a
        // converted "1".
        EXPECT_EQ(store.getStringForKey("Music", "unset"), "unset");
        EXPECT_TRUE(console.contains("2 value(s) that are not texts"));
        ASSERT_EQ(setAsideFiles().size(), 1u);
        EXPECT_NE(readFile(setAsideFiles().front()).find("\"Music\": 1"), std::string::npos);
    }
    // The kept keys are on disk at once, not only after the next flush.
    EXPECT_EQ(platform::Json::parse(readFile(file())),
              (platform::Json{{"username", "li"}, {"StoryChapter", "1-2|3-4"}}));
}

// Needs a process in which no shared store is installed yet. The shared store is a plain pointer
// to an object the caller owns.
TEST_F(UserDefaultTest, SharedStoreMustBeInstalledFirst) {
    EXPECT_THROW(UserDefault::shared(), platform::UserDefaultError);
    {
        UserDefault store(folder);
        UserDefault::setShared(&store);
        UserDefault::shared().setStringForKey("username", "wang");
        EXPECT_EQ(store.getStringForKey("username"), "wang");
    }
    // A store that goes away uninstalls itself.
    EXPECT_FALSE(UserDefault::hasShared());
}

}  // namespace
