#pragma once

#include <functional>
#include <string>

#include "platform/Json.h"
#include "platform/scene/Node.h"

namespace qz::fight {

// Effect nodes built from rows of the "vfx" table, their flight motions and the screen shake.
class VfxHelper {
public:
    // Builds the particle system of a description file; filled by the start-up once the
    // platform has one. While empty, a particle entry adds nothing and is logged once per file.
    using ParticleMaker = std::function<platform::NodePtr(const std::string& file)>;
    static ParticleMaker& particleMaker();

    // A new, unattached effect node; a vfx id without a row is a qz::Error "not vfx_id:ID".
    static platform::NodePtr getVFXNode(long vfxId);
    // Starts the row's flight motion towards `to` and returns how long it takes.
    static double runVFXAction(const platform::NodePtr& node, const platform::Vec2& to, long vfxId, double duration);
    // Up 30 and back, down 30 and back, in 0.03 s steps, twice over (0.24 s) on the running scene.
    static void shakeScreen();

    // The vfx id a `system_config` key holds (a number or a text holding one); 0 when missing.
    static long configVfx(const std::string& key);
    static platform::Json row(long vfxId);
};

}  // namespace qz::fight
