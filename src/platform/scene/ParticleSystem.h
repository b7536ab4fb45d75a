#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Node.h"
#include "platform/scene/ParticleDescription.h"
#include "platform/scene/Texture.h"

namespace platform {

// A particle emitter read from a "qz-particle" file. Particles live in the emitter's parent space:
// they start where the emitter stands and then move on their own, so moving the parent moves the
// whole group and moving the emitter moves only where new ones start. Chance comes from the
// cosmetic stream. Each live particle is one quad (marked as a particle), centred on its place and
// as wide and high as its size.
class ParticleSystem : public Node {
public:
    struct Particle {
        Vec2 position;  // in the parent's space
        Vec2 velocity;
        double age = 0;
        double life = 0;
        double startSize = 0, endSize = 0;
    };

    // A bad or missing file is one "[ERR] ParticleSystem: FILE: ..." line and an emitter that
    // emits nothing.
    static std::shared_ptr<ParticleSystem> create(const std::string& file);
    static std::shared_ptr<ParticleSystem> createWithDescription(const ParticleDescription& description);

    ParticleSystem();
    const char* kindName() const override { return "ParticleSystem"; }

    const ParticleDescription& getDescription() const { return description_; }
    std::size_t getParticleCount() const { return particles_.size(); }
    const std::vector<Particle>& getParticles() const { return particles_; }
    const TexturePtr& getTexture() const { return texture_; }
    // Emitting: until the duration has passed (never for ever) or stopSystem.
    bool isActive() const { return active_; }
    void stopSystem() { active_ = false; }
    // Starts over: no particles, emitting from time 0.
    void resetSystem();

    void update(double dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
               const Color3B& parentColor) override;

protected:
    void onEnter() override;

private:
    void setDescription(const ParticleDescription& description);
    void emit();

    ParticleDescription description_;
    TexturePtr texture_;
    std::vector<Particle> particles_;
    double elapsed_ = 0;
    double pending_ = 0;  // emissions owed, the fraction carried from frame to frame
    bool active_ = false;
};

using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;

}  // namespace platform
