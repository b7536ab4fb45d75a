/*
 * Opens the SDL audio engine on the dummy driver and checks what it reports about playback,
 * volumes and files it cannot use. SetUp selects the driver through the environment before an
 * engine is opened, and makes a temporary folder of generated files the only search path. Engines
 * are opened by the tests themselves, so one of them can choose another driver first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/AudioEngine.h"
#include "platform/FileUtils.h"
#include "platform/sdl/SdlAudioEngine.h"
#include "support/ClientTest.h"

namespace {

namespace fs = std::filesystem;
using platform::SdlAudioEngine;

// A mono 16-bit WAV of `samples` samples of a square wave.
void writeWav(const fs::path& path, std::uint32_t samples) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size counts what follows this field: 36 bytes of header plus two per sample, so
    // 2205 samples give 4446.
    u32(36 + samples * 2);
    out << "WAVEfmt ";
    // Plain PCM: one channel, 22050 samples a second, hence 44100 bytes a second at two bytes a
    // sample.
    u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
    out << "data";
    u32(samples * 2);
    // The sign flips every 50 samples. As signed 16-bit values the two levels are 8192 and -8192.
    for (std::uint32_t i = 0; i < samples; ++i) u16((i / 50) % 2 ? 0x2000 : 0xE000);
}

// SDL's dummy audio driver: a device that plays into nothing, present on every machine.
class SdlAudioTest : public testsupport::ClientTest {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = fs::temp_directory_path() / ("sdl_audio_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        paths_ = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().setSearchPaths({dir_.string()});
        // A tenth of a second for the effect and five seconds for the track, long enough for the
        // track to be still playing when it is checked.
        writeWav(dir_ / "btn.wav", 2205);
        writeWav(dir_ / "sence.wav", 22050 * 5);
        std::ofstream(dir_ / "broken.mp3", std::ios::binary) << std::string(300, '\x13');
    }
    void TearDown() override {
        platform::FileUtils::shared().setSearchPaths(paths_);
        ::unsetenv("SDL_AUDIODRIVER");
        // The overload with an error code does not throw, so a failed clean-up cannot fail the
        // test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    std::vector<std::string> paths_;
};

TEST_F(SdlAudioTest, PlaysTheTrackAndEffectsAndStops) {
    std::string why;
    auto engine = SdlAudioEngine::open(&why);
    ASSERT_NE(engine, nullptr) << why;
    engine->playBackgroundMusic("sence.wav");
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    EXPECT_EQ(engine->backgroundMusic(), "sence.wav");
    // A handle of 0 means that nothing was played. Two plays of one file get different handles but
    // share one decoded effect.
    const auto first = engine->playEffect("btn.wav");
    const auto second = engine->playEffect("btn.wav");
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(engine->loadedEffects(), 1u);  // decoded once
    engine->stopAllEffects();
    engine->stopBackgroundMusic();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_EQ(engine->backgroundMusic(), "sence.wav");  // kept for the next play
    engine->stopBackgroundMusic(true);
    EXPECT_EQ(engine->backgroundMusic(), "");
    // Volumes are clamped to the range 0 to 1, so 2 becomes 1 and -1 becomes 0.
    engine->setBackgroundMusicVolume(2);
    engine->setEffectsVolume(-1);
    EXPECT_EQ(engine->backgroundMusicVolume(), 1.0f);
    EXPECT_EQ(engine->effectsVolume(), 0.0f);
    // An ended engine still accepts calls but plays nothing: music stays off and an effect returns
    // 0.
    engine->end();
    EXPECT_TRUE(engine->ended());
    engine->playBackgroundMusic("sence.wav");
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_EQ(engine->playEffect("btn.wav"), 0u);
}

TEST_F(SdlAudioTest, MissingAndCorruptFilesAreLoggedMisses) {
    auto engine = SdlAudioEngine::open();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->playEffect("nowhere.mp3"), 0u);
    EXPECT_TRUE(console.contains("effect not found: nowhere.mp3"));
    EXPECT_EQ(engine->playEffect("broken.mp3"), 0u);
    EXPECT_TRUE(console.contains("cannot decode the effect broken.mp3"));
    engine->playBackgroundMusic("broken.mp3");
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_TRUE(console.contains("cannot decode the music broken.mp3"));
    engine->playBackgroundMusic("gone.mp3");
    EXPECT_TRUE(console.contains("music not found: gone.mp3"));
    // All four misses went to the log and the return values; none reached the error handler.
    EXPECT_TRUE(errors.empty());
}

TEST_F(SdlAudioTest, NoDeviceMeansNoEngine) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string why;
    EXPECT_EQ(SdlAudioEngine::open(&why), nullptr);
    EXPECT_FALSE(why.empty());
}

}  // namespace
