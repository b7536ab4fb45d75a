/*
 * Checks how the sound switches are read, stored and obeyed. A test puts a text under the key
 * "Music" in a real key-value store, lets Music::init() turn it into the two static switches, and
 * then asks for tracks and effects, whose outcome is read from the calls recorded by the silent
 * engine. The switches, the configuration and the shared engine and store are global, so the
 * fixture installs its own objects and takes them out again. After changing the stored text a test
 * has to call init() again, because the switches are read there.
 */
#include "lib/Music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/Config.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "support/ClientTest.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// A key-value store in a folder of the test's own and the silent engine, both installed.
struct MusicTest : testsupport::ClientTest {
    // The process id and the test's name go into the folder's name, so tests running side by side
    // do not share a stored file.
    MusicTest() {
        folder = fs::temp_directory_path() / ("qz_music_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        openStore();
        platform::AudioEngine::setShared(&audio);
    }
    // The shared pointers are cleared first because the engine and the store die with this fixture
    // and would leave them dangling. The configuration is put back to its defaults for the sake of
    // tests that change it, and the store is closed before its folder is deleted.
    ~MusicTest() override {
        platform::AudioEngine::setShared(nullptr);
        platform::UserDefault::setShared(nullptr);
        store.reset();
        qz::Config::current() = qz::Config{};
        std::error_code ec;
        // The overload with an error code reports a failed deletion without throwing, which would
        // end the program from a destructor.
        fs::remove_all(folder, ec);
    }
    // Closes the old store before opening a new one on the same folder, so a test can call this
    // midway to see what was really written to disk.
    void openStore() {
        platform::UserDefault::setShared(nullptr);
        store.reset();
        store = std::make_unique<platform::UserDefault>(folder);
        platform::UserDefault::setShared(store.get());
    }
    // The fallback text tells a key that was never written from one that holds an empty text.
    std::string stored() const { return store->getStringForKey("Music", "<none>"); }

    fs::path folder;
    std::unique_ptr<platform::UserDefault> store;
    platform::SilentAudioEngine audio;
};

TEST_F(MusicTest, ReadSettingTable) {
    struct Case {
        const char* stored;
        bool music;
        bool effect;
    };
    // The parts are music, then effects, and a part is on when it reads as the number 1: " 1 ,1.0"
    // turns both on, "2,1" leaves music off. A missing part is off, as in "1", but a wholly empty
    // text turns both on, and a third part is ignored.
    const std::vector<Case> cases = {
        {"", true, true},     {"1", true, false},    {"1,0", true, false},    {"0,0", false, false},
        {"0,1", false, true}, {"1,1", true, true},   {"1,", true, false},     {",1", false, true},
        {"2,1", false, true}, {"on,1", false, true}, {" 1 ,1.0", true, true}, {"1,1,0", true, true},
    };
    for (const Case& c : cases) {
        store->setStringForKey("Music", c.stored);
        qz::Music::init();
        EXPECT_EQ(qz::Music::enableMusic, c.music) << '"' << c.stored << '"';
        EXPECT_EQ(qz::Music::enableEffect, c.effect) << '"' << c.stored << '"';
        EXPECT_EQ(qz::Music::isEnabled(), c.music || c.effect) << '"' << c.stored << '"';
    }
    // A text not of the stored form is reported, not silently taken.
    console.clear();
    for (const char* good : {"", "1,0", "0,1"}) {
        store->setStringForKey("Music", good);
        qz::Music::init();
    }
    EXPECT_FALSE(console.contains("Music"));
    store->setStringForKey("Music", "on,1");
    qz::Music::init();
    EXPECT_TRUE(console.contains("the stored switches \"on,1\" are not of the form 1,0; music off, effects on"));
}

TEST_F(MusicTest, SetEnabledStoresBothSwitchesAndDrivesTheEngine) {
    qz::Music::init();  // nothing stored: both on
    qz::Music::playBattleBg();
    // Drops the calls made by the battle track, so the exact list below holds just what switching
    // off causes.
    audio.clear();

    qz::Music::setEnabled(false);
    EXPECT_EQ(stored(), "0,0");
    EXPECT_FALSE(qz::Music::isEnabled());
    EXPECT_EQ(audio.calls(), (Calls{"stopBackgroundMusic release", "stopAllEffects"}));
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    // Off: no track and no effect plays.
    audio.clear();
    qz::Music::playLoginBg();
    qz::Music::play("btn");
    EXPECT_TRUE(audio.calls().empty());

    // On again: the main-city track, even though a battle was running when sound went off.
    qz::Music::setEnabled(true);
    EXPECT_EQ(stored(), "1,1");
    EXPECT_EQ(audio.backgroundMusic(), qz::Music::kSenceTrack);
    EXPECT_TRUE(audio.looping());

    // The switches reached the file, not just the store's memory.
    qz::Music::setEnabled(false);
    openStore();
    qz::Music::init();
    EXPECT_FALSE(qz::Music::enableMusic);
    EXPECT_FALSE(qz::Music::enableEffect);
}

TEST_F(MusicTest, TracksAndEffectsFollowTheirSwitches) {
    store->setStringForKey("Music", "1,0");
    qz::Music::init();
    qz::Music::playLoginBg();
    qz::Music::play("btn");
    EXPECT_EQ(audio.backgroundMusic(), qz::Music::kLoginTrack);
    EXPECT_TRUE(audio.effects().empty());

    store->setStringForKey("Music", "0,1");
    qz::Music::init();
    // The login track of the first half is still recorded; without this the exact list below would
    // include it.
    audio.clear();
    qz::Music::playSenceBg();
    // An empty name must not reach the engine as a path without a file name; the list below shows
    // a single call, for "gacha".
    qz::Music::play("");
    qz::Music::play("gacha");
    EXPECT_EQ(audio.calls(), (Calls{"playEffect res/music/gacha.mp3"}));
}

TEST_F(MusicTest, ClosedMusicPlaysNothingWhateverTheSwitches) {
    qz::config().DEBUG_CLOSE_MUSIC = true;
    qz::Music::init();
    qz::Music::playLoginBg();
    qz::Music::playSenceBg();
    qz::Music::playBattleBg();
    qz::Music::play("win");
    qz::Music::setEnabled(true);
    EXPECT_TRUE(audio.calls().empty());
    EXPECT_EQ(stored(), "1,1");  // the switches are still the player's
}

TEST_F(MusicTest, WithoutAKeyValueStoreSoundIsOnAndNothingBreaks) {
    platform::UserDefault::setShared(nullptr);
    // Starts from the opposite value, so the check proves that init() sets the switch even when
    // there is no store to read.
    qz::Music::enableMusic = false;
    qz::Music::init();
    EXPECT_TRUE(qz::Music::enableMusic);
    EXPECT_TRUE(qz::Music::enableEffect);
    qz::Music::setEnabled(false);
    EXPECT_TRUE(console.contains("not saved"));
    // The fixture still owns its store after it was uninstalled, so it can be asked whether the
    // change slipped through to it.
    EXPECT_EQ(stored(), "<none>");
}

}  // namespace
