// Reads arbitrary bytes as a particle file: a bad one is a SceneError, never a crash. A file that
// reads is built into an emitter that runs for a few frames and is drawn, so whatever the reader
// accepts (a cap of thousands, huge speeds, no life) is played too.
#include <cstdint>
#include <string>

#include "platform/Console.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/ParticleDescription.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/SceneError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    platform::ParticleDescription description;
    try {
        description = platform::ParticleDescription::parse(bytes, "fuzz/particle.plist");
    } catch (const platform::SceneError&) {
        return 0;
    }
    platform::ConsoleCapture quiet;  // the missing texture's error line
    auto system = platform::ParticleSystem::createWithDescription(description);
    platform::NullRenderer renderer;
    for (const double dt : {0.0, 1.0 / 60, 0.5, 3.0}) {
        system->update(dt);
        renderer.beginFrame({960, 640});
        system->visit(renderer, platform::AffineTransform(), 255, platform::Color3B::white());
        renderer.endFrame();
    }
    return 0;
}
