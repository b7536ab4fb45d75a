/*
 * Checks an audio engine that keeps a record of the requests made to it, and the shared engine
 * pointer that can be switched to another instance. The first test follows one engine through
 * music, effects, volumes and its end, and compares the whole call log in order. The others cover
 * installing an engine and the size of the record.
 */
#include <gtest/gtest.h>

#include "platform/AudioEngine.h"
#include "platform/SilentAudioEngine.h"

namespace {

using platform::AudioEngine;
using platform::SilentAudioEngine;

TEST(AudioEngineTest, SilentEngineRemembersWhatWasAsked) {
    SilentAudioEngine engine;
    engine.playBackgroundMusic("res/music/openning.mp3");
    engine.playBackgroundMusic("res/music/sence.mp3", true);
    EXPECT_TRUE(engine.isBackgroundMusicPlaying());
    EXPECT_EQ(engine.backgroundMusic(), "res/music/sence.mp3");
    EXPECT_TRUE(engine.looping());
    const auto first = engine.playEffect("res/music/btn.mp3");
    const auto second = engine.playEffect("res/music/win.mp3");
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    engine.stopAllEffects();
    engine.stopBackgroundMusic();
    EXPECT_FALSE(engine.isBackgroundMusicPlaying());
    // A plain stop keeps the track's name; only a stop with release clears it.
    EXPECT_EQ(engine.backgroundMusic(), "res/music/sence.mp3");
    engine.stopBackgroundMusic(true);
    EXPECT_EQ(engine.backgroundMusic(), "");
    // Volumes are clamped to the range 0 to 1, and the log below shows the clamped values, 1.00
    // and 0.00.
    engine.setBackgroundMusicVolume(1.5f);
    engine.setEffectsVolume(-1);
    EXPECT_EQ(engine.backgroundMusicVolume(), 1.0f);
    EXPECT_EQ(engine.effectsVolume(), 0.0f);
    EXPECT_EQ(engine.effects(), (std::vector<std::string>{"res/music/btn.mp3", "res/music/win.mp3"}));
    EXPECT_EQ(engine.calls(), (std::vector<std::string>{
                                  "playBackgroundMusic res/music/openning.mp3 loop",
                                  "playBackgroundMusic res/music/sence.mp3 loop",
                                  "playEffect res/music/btn.mp3",
                                  "playEffect res/music/win.mp3",
                                  "stopAllEffects",
                                  "stopBackgroundMusic",
                                  "stopBackgroundMusic release",
                                  "setBackgroundMusicVolume 1.00",
                                  "setEffectsVolume 0.00",
                              }));

    engine.end();
    EXPECT_TRUE(engine.ended());
    // After end, requests have no effect, and playEffect returns 0, which is never the id of a
    // started effect above.
    engine.playBackgroundMusic("res/music/battle.mp3");
    EXPECT_FALSE(engine.isBackgroundMusicPlaying());
    EXPECT_EQ(engine.playEffect("res/music/lose.mp3"), 0u);
}

TEST(AudioEngineTest, SharedEngineIsSilentUntilOneIsInstalled) {
    SilentAudioEngine mine;
    EXPECT_NE(&AudioEngine::shared(), &mine);
    AudioEngine::setShared(&mine);
    AudioEngine::shared().playEffect("res/music/gacha.mp3");
    EXPECT_EQ(mine.effects(), std::vector<std::string>{"res/music/gacha.mp3"});
    // The shared pointer must be put back before the local engine is destroyed at the end of the
    // test.
    AudioEngine::setShared(nullptr);
    EXPECT_NE(&AudioEngine::shared(), &mine);
}

TEST(AudioEngineTest, RecordingStaysBoundedOnALongRun) {
    SilentAudioEngine engine;
    for (int i = 0; i < 10000; ++i) engine.playEffect("res/music/btn.mp3");
    EXPECT_LE(engine.calls().size(), 4096u);
    EXPECT_LE(engine.effects().size(), 4096u);
    // The newest entry is still there after 10000 calls, so the limit is kept at the cost of
    // earlier ones.
    EXPECT_EQ(engine.calls().back(), "playEffect res/music/btn.mp3");
}

}  // namespace
