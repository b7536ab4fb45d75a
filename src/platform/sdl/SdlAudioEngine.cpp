/*
 * Plays one music track and overlapping effects through SDL_mixer, starting the audio subsystem in
 * open() and undoing that in the destructor. A requested path is resolved by find(), decoded and
 * kept: music_ holds the current track, effects_ the decoded effects under the path the caller
 * gave. end() frees that data and closes the device; from then on ended_ turns playback calls into
 * no-ops, while the volume setters still store their value.
 */
#include "platform/sdl/SdlAudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/FileUtils.h"

namespace platform {

namespace {

// NaN becomes silence, since std::clamp would hand it through and lround has no defined result for
// it. Other values are held to 0..1, so 0.5 reaches SDL_mixer as 64 of 128.
float clampVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
int mixVolume(float v) {
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlAudioEngine> SdlAudioEngine::open(std::string* why) {
    // Set before SDL starts, so that Ctrl+C ends the process as usual instead of arriving as an
    // SDL quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = std::string("cannot start SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);  // what is missing shows up as a load error per file
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (why) *why = std::string("cannot open an audio device: ") + Mix_GetError();
        // Undoes the steps taken so far in reverse order. SDL as a whole is shut down only when no
        // other subsystem is still running.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        return nullptr;
    }
    Mix_AllocateChannels(16);
    return std::unique_ptr<SdlAudioEngine>(new SdlAudioEngine());
}

SdlAudioEngine::~SdlAudioEngine() {
    if (!ended_) end();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::string SdlAudioEngine::find(const std::string& path, const char* what) {
    const std::string full = path.empty() ? "" : FileUtils::shared().fullPathForFilename(path);
    if (full.empty()) Console::shared().print(std::string("[WARN] audio: ") + what + " not found: " + path);
    return full;
}

void SdlAudioEngine::freeMusic() {
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
    musicPath_.clear();
}

void SdlAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    if (ended_) return;
    Mix_HaltMusic();
    // The path of the loaded track reuses music_ and starts it from the beginning. A new path
    // frees the old track before the search, so a miss leaves nothing loaded.
    if (path != musicPath_ || !music_) {
        freeMusic();
        const std::string full = find(path, "music");
        if (full.empty()) return;
        music_ = Mix_LoadMUS(full.c_str());
        if (!music_) {
            Console::shared().print("[ERR] audio: cannot decode the music " + path + ": " + Mix_GetError());
            return;
        }
        musicPath_ = path;
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
        Console::shared().print("[ERR] audio: cannot play the music " + path + ": " + Mix_GetError());
    }
}

void SdlAudioEngine::stopBackgroundMusic(bool releaseData) {
    if (ended_) return;
    Mix_HaltMusic();
    if (releaseData) freeMusic();
}

bool SdlAudioEngine::isBackgroundMusicPlaying() const {
    return !ended_ && music_ && Mix_PlayingMusic() != 0;
}

AudioEffectId SdlAudioEngine::playEffect(const std::string& path) {
    if (ended_) return 0;
    Mix_Chunk* chunk = nullptr;
    if (const auto found = effects_.find(path); found != effects_.end()) {
        chunk = found->second;
    } else {
        const std::string full = find(path, "effect");
        if (full.empty()) return 0;
        chunk = Mix_LoadWAV(full.c_str());
        if (!chunk) {
            Console::shared().print("[ERR] audio: cannot decode the effect " + path + ": " + Mix_GetError());
            return 0;
        }
        effects_[path] = chunk;
    }
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        // Every channel busy: the effect is dropped, as a phone drops it.
        Console::shared().print("[WARN] audio: no free channel for " + path);
        return 0;
    }
    // Set on every play, because the mixer chose the channel and a channel keeps its volume from
    // earlier use.
    Mix_Volume(channel, mixVolume(effectsVolume_));
    return nextEffect_++;
}

void SdlAudioEngine::stopAllEffects() {
    if (!ended_) Mix_HaltChannel(-1);
}

void SdlAudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    if (!ended_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

void SdlAudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    if (!ended_) Mix_Volume(-1, mixVolume(effectsVolume_));
}

void SdlAudioEngine::end() {
    if (ended_) return;
    // The channels stop first so that none is still mixing a chunk as it is freed, and the data
    // goes before the device closes.
    Mix_HaltChannel(-1);
    freeMusic();
    for (auto& [path, chunk] : effects_) Mix_FreeChunk(chunk);
    effects_.clear();
    Mix_CloseAudio();
    ended_ = true;
}

}  // namespace platform
