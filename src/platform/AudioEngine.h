#pragma once

#include <string>

namespace platform {

using AudioEffectId = unsigned int;

// The audio engine: one looping background track at a time and fire-and-forget sound effects.
// Paths are file names as the search path finds them ("res/music/sence.mp3").
class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // Replaces the current background track.
    virtual void playBackgroundMusic(const std::string& path, bool loop = true) = 0;
    // Stops the track; with `releaseData` its decoded data is dropped too.
    virtual void stopBackgroundMusic(bool releaseData = false) = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;

    // Plays an effect once; the id names it while it plays (0 when it could not be played).
    virtual AudioEffectId playEffect(const std::string& path) = 0;
    virtual void stopAllEffects() = 0;

    // Volumes from 0 to 1; values outside are clamped.
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float backgroundMusicVolume() const = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;

    // Stops everything and frees the device; the engine plays nothing afterwards.
    virtual void end() = 0;

    // The engine in force (a silent one until the desktop window installs a real one). The caller
    // keeps an engine it installs alive; nullptr goes back to the silent one.
    static AudioEngine& shared();
    static void setShared(AudioEngine* engine);
};

}  // namespace platform
