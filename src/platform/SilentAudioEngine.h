#pragma once

#include <string>
#include <vector>

#include "platform/AudioEngine.h"

namespace platform {

// An engine that plays nothing and remembers what it was asked: the audio of tests, CI, the
// headless client, and a desktop without a sound device. Effects count as finished at once.
class SilentAudioEngine : public AudioEngine {
public:
    void playBackgroundMusic(const std::string& path, bool loop = true) override;
    void stopBackgroundMusic(bool releaseData = false) override;
    bool isBackgroundMusicPlaying() const override { return playing_; }

    AudioEffectId playEffect(const std::string& path) override;
    void stopAllEffects() override;

    void setBackgroundMusicVolume(float volume) override;
    float backgroundMusicVolume() const override { return musicVolume_; }
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return effectsVolume_; }

    void end() override;

    // What was asked, one line a call: "playBackgroundMusic res/music/sence.mp3 loop",
    // "stopBackgroundMusic release", "playEffect res/music/btn.mp3", "stopAllEffects", ...
    const std::vector<std::string>& calls() const { return calls_; }
    // The track last started (empty once stopped with its data released, or before any).
    const std::string& backgroundMusic() const { return music_; }
    bool looping() const { return loop_; }
    // Every effect played, in order (both lists keep the latest few thousand).
    const std::vector<std::string>& effects() const { return effects_; }
    bool ended() const { return ended_; }
    void clear();

private:
    static void trim(std::vector<std::string>& list);
    void record(std::string call);

    std::vector<std::string> calls_;
    std::vector<std::string> effects_;
    std::string music_;
    bool loop_ = false;
    bool playing_ = false;
    bool ended_ = false;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    AudioEffectId nextEffect_ = 1;
};

}  // namespace platform
