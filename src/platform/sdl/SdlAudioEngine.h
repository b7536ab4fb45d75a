#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/AudioEngine.h"

struct _Mix_Music;
struct Mix_Chunk;

namespace platform {

// The audio engine on SDL2_mixer: one looping background track and fire-and-forget effects,
// each effect decoded once and kept until the engine ends. Files are found through the search
// path; a missing or undecodable one is a logged miss and plays nothing.
class SdlAudioEngine : public AudioEngine {
public:
    // Null, with `why` set, when no audio device can be opened (the silent engine stands in).
    static std::unique_ptr<SdlAudioEngine> open(std::string* why = nullptr);
    ~SdlAudioEngine() override;
    SdlAudioEngine(const SdlAudioEngine&) = delete;
    SdlAudioEngine& operator=(const SdlAudioEngine&) = delete;

    void playBackgroundMusic(const std::string& path, bool loop = true) override;
    void stopBackgroundMusic(bool releaseData = false) override;
    bool isBackgroundMusicPlaying() const override;

    AudioEffectId playEffect(const std::string& path) override;
    void stopAllEffects() override;

    void setBackgroundMusicVolume(float volume) override;
    float backgroundMusicVolume() const override { return musicVolume_; }
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return effectsVolume_; }

    void end() override;

    // The track loaded now ("" when none) and how many effects are decoded.
    const std::string& backgroundMusic() const { return musicPath_; }
    std::size_t loadedEffects() const { return effects_.size(); }
    bool ended() const { return ended_; }

private:
    SdlAudioEngine() = default;
    std::string find(const std::string& path, const char* what);
    void freeMusic();

    _Mix_Music* music_ = nullptr;
    std::string musicPath_;
    std::map<std::string, Mix_Chunk*> effects_;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    AudioEffectId nextEffect_ = 1;
    bool ended_ = false;
};

}  // namespace platform
