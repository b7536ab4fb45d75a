/*
 * Keeps audio state in plain fields and writes one text line for each request, without making
 * sound. Play requests are recorded before ended_ is checked, so the log shows those made after
 * end() although they change no playback state.
 */
#include "platform/SilentAudioEngine.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

float clampVolume(float volume) {
    return std::clamp(volume, 0.0f, 1.0f);
}

// Fixed decimals keep the log lines comparable: 0.5 becomes "0.50". The setters clamp first, so
// the text fits the buffer.
std::string volumeText(float volume) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", volume);
    return text;
}

// A long headless run must not grow without end: past the cap the older half is forgotten.
constexpr std::size_t kMaxRecorded = 4096;

}  // namespace

void SilentAudioEngine::trim(std::vector<std::string>& list) {
    // At 4097 entries the oldest 2048 go and 2049 stay, so positions in the list shift.
    if (list.size() > kMaxRecorded) list.erase(list.begin(), list.begin() + kMaxRecorded / 2);
}

void SilentAudioEngine::record(std::string call) {
    calls_.push_back(std::move(call));
    trim(calls_);
}

void SilentAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    record("playBackgroundMusic " + path + (loop ? " loop" : ""));
    if (ended_) return;
    music_ = path;
    loop_ = loop;
    playing_ = true;
}

void SilentAudioEngine::stopBackgroundMusic(bool releaseData) {
    record(releaseData ? "stopBackgroundMusic release" : "stopBackgroundMusic");
    playing_ = false;
    // Without a release the path stays, and backgroundMusic() still names the stopped track.
    if (releaseData) music_.clear();
}

AudioEffectId SilentAudioEngine::playEffect(const std::string& path) {
    record("playEffect " + path);
    // Ids start at 1, so 0 tells the caller that no effect was started.
    if (ended_) return 0;
    effects_.push_back(path);
    trim(effects_);
    return nextEffect_++;
}

void SilentAudioEngine::stopAllEffects() {
    record("stopAllEffects");
}

void SilentAudioEngine::setBackgroundMusicVolume(float volume) {
    // Clamped before it is recorded, so a request for 1.5 is logged as 1.00.
    musicVolume_ = clampVolume(volume);
    record("setBackgroundMusicVolume " + volumeText(musicVolume_));
}

void SilentAudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    record("setEffectsVolume " + volumeText(effectsVolume_));
}

void SilentAudioEngine::end() {
    record("end");
    playing_ = false;
    music_.clear();
    ended_ = true;
}

// Empties the two logs only; the volumes, the music state and ended_ stay as they are.
void SilentAudioEngine::clear() {
    calls_.clear();
    effects_.clear();
}

}  // namespace platform
