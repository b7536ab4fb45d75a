/*
 * Keeps one program-wide engine pointer, not owned, and answers with a built-in silent engine
 * whenever that pointer is null.
 */
#include "platform/AudioEngine.h"

#include "platform/SilentAudioEngine.h"

namespace platform {

namespace {

AudioEngine*& current() {
    static AudioEngine* engine = nullptr;
    return engine;
}

}  // namespace

AudioEngine& AudioEngine::shared() {
    static SilentAudioEngine silent;
    return current() ? *current() : silent;
}

void AudioEngine::setShared(AudioEngine* engine) {
    current() = engine;
}

}  // namespace platform
