// Reads arbitrary bytes as a skeleton document: a bad one is a SkeletonError, never a crash. A
// document that reads is built into an armature and every animation is played and drawn, so the
// posing of whatever the reader accepts is covered too.
#include <cstdint>
#include <string>

#include "platform/Console.h"
#include "platform/scene/NullRenderer.h"
#include "platform/skeleton/Armature.h"
#include "platform/skeleton/SkeletonError.h"
#include "platform/skeleton/SkeletonLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<platform::SkeletonData> skeleton;
    try {
        skeleton = platform::SkeletonLoader::parse(bytes, "fuzz/skeleton.xml");
    } catch (const platform::SkeletonError&) {
        return 0;
    }
    platform::ConsoleCapture quiet;  // the missing frames' error lines
    auto armature = platform::Armature::create(skeleton);
    platform::NullRenderer renderer;
    for (const auto& anim : skeleton->animations) {
        armature->gotoAndPlay(anim.name);
        for (const double dt : {0.0, anim.duration / 3, anim.duration, anim.duration * 70}) {
            armature->advance(dt);
            armature->visit(renderer, platform::AffineTransform(), 255, platform::Color3B::white());
        }
    }
    return 0;
}
