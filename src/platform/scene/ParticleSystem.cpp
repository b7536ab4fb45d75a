/*
 * Runs one particle emitter from its description to the quads it draws. Setting a description
 * loads the texture and resets the clock, the emission debt and the particle list; entering the
 * scene schedules update, which ages and moves the living particles and then spawns new ones.
 * visit reads that list and blends size, colour and opacity by the share of life used up. Stopping
 * or running out of duration ends the spawning, while particles already born live on until their
 * own age runs out.
 */
#include "platform/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Console.h"
#include "platform/CosmeticRandom.h"
#include "platform/FileUtils.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/TextureCache.h"

namespace platform {

namespace {

double mix(double from, double to, double t) {
    return from + (to - from) * t;
}

// Rounds to the nearest whole step and clamps before the cast, because a value outside 0 to 255
// would wrap in a byte. For example, 255 at scale 0.5 is 127.5 and gives 128.
std::uint8_t channel(double value, double scale) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value * scale), 0L, 255L));
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

// Lookup, read and parse faults all arrive at the outer catch as a SceneError. The node is
// returned even then, with the default description, whose zero rate and zero cap keep it inactive.
std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& file) {
    auto node = Node::make<ParticleSystem>();
    FileUtils& files = FileUtils::shared();
    try {
        const std::string path = files.fullPathForFilename(file);
        if (path.empty()) throw SceneError(file + ": no such file");
        std::string bytes;
        try {
            bytes = files.getStringFromFile(path);
        } catch (const std::exception& e) {
            throw SceneError(file + ": cannot be read: " + e.what());
        }
        node->setDescription(ParticleDescription::parse(bytes, file));
    } catch (const SceneError& e) {
        Console::shared().print(std::string("[ERR] ParticleSystem: ") + e.what());
    }
    return node;
}

std::shared_ptr<ParticleSystem> ParticleSystem::createWithDescription(const ParticleDescription& description) {
    auto node = Node::make<ParticleSystem>();
    node->setDescription(description);
    return node;
}

void ParticleSystem::setDescription(const ParticleDescription& description) {
    // Must be stored first: the texture load, the reserve and resetSystem below read it from the
    // member.
    description_ = description;
    // A missing image is the texture cache's error line; its particles draw as placeholders.
    texture_ = TextureCache::shared().addImage(description_.texture);
    // Up to 1024 places are set aside at once; a larger cap is reached by the vector growing when
    // that many particles really live.
    particles_.reserve(std::min<std::size_t>(description_.maxParticles, 1024));
    resetSystem();
}

void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    pending_ = 0;
    // A duration of 0 never starts. The kForever value is -1, so it passes this test.
    active_ = description_.maxParticles > 0 && description_.rate > 0 && description_.duration != 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Position is copied at birth, so a later move of the emitter leaves the particle alone. An angle
// of 90 degrees gives a velocity of about (0, speed), straight up.
void ParticleSystem::emit() {
    auto& random = CosmeticRandom::shared();
    const auto& d = description_;
    Particle p;
    p.position = getPosition();
    // The spread can push a short life below zero; such a particle gets life 0 and is removed by
    // the next update that has a positive step.
    p.life = std::max(0.0, random.around(d.life, d.lifeSpread));
    const double speed = random.around(d.speed, d.speedSpread);
    const double radians = random.around(d.angle, d.angleSpread) * std::numbers::pi / 180;
    p.velocity = {std::cos(radians) * speed, std::sin(radians) * speed};
    p.startSize = d.startSize;
    p.endSize = d.endSize;
    particles_.push_back(p);
}

void ParticleSystem::update(double dt) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(dt > 0)) return;
    // The living age first, so a particle born this frame starts at age 0 where the emitter is.
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. The index stays put so that the moved particle is aged in this same
            // frame.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Velocity changes before position, so this frame's gravity already affects this frame's
        // movement.
        p.velocity += description_.gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!active_) return;
    const bool forever = description_.duration == ParticleDescription::kForever;
    const double start = elapsed_;
    elapsed_ += dt;
    // The emitting time is cut at the duration, so a long frame cannot overshoot. With duration 1,
    // elapsed 0.9 and a step of 0.3, emission is owed for 0.1 seconds.
    const double end = forever ? elapsed_ : std::min(elapsed_, description_.duration);
    // At rate 25 and a step of 0.1, 2.5 are owed: two are born and 0.5 is carried, so the next
    // frame owes 3.
    pending_ += description_.rate * std::max(0.0, end - start);
    const double owed = std::floor(pending_);
    pending_ -= owed;
    // Emissions past the cap are lost, not kept for later.
    const std::size_t room = description_.maxParticles - std::min(description_.maxParticles, particles_.size());
    // Compared as doubles first, so a huge debt is never cast to an integer.
    const std::size_t n = owed >= double(room) ? room : static_cast<std::size_t>(owed);
    for (std::size_t i = 0; i < n; ++i) emit();
    // Checked after emitting, so the last stretch before the duration still yields its particles.
    if (!forever && elapsed_ >= description_.duration) active_ = false;
}

void ParticleSystem::visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
                           const Color3B& parentColor) {
    if (!isVisible()) return;
    // The base call gets the parent's transform, opacity and colour unchanged; the particles below
    // apply the node's own tint and opacity themselves.
    Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
    if (particles_.empty()) return;
    // Drawn in the parent's space, after the node's own children.
    const double opacityScale = (getOpacity() / 255.0) * (parentOpacity / 255.0);
    const Color3B tint = getColor();
    DrawQuad quad;
    quad.texture = texture_.get();
    quad.missingName = texture_ ? "" : description_.texture;
    quad.particle = true;
    if (texture_) quad.textureRect = Rect({0, 0}, texture_->getContentSize());
    const auto& from = description_.startColour;
    const auto& to = description_.endColour;
    for (const Particle& p : particles_) {
        // A life of 0 would divide by zero, so such a particle is drawn with its end values.
        const double t = p.life > 0 ? std::clamp(p.age / p.life, 0.0, 1.0) : 1.0;
        const double size = mix(p.startSize, p.endSize, t);
        quad.rect = Rect(p.position.x - size / 2, p.position.y - size / 2, size, size);
        // Positions are already in the parent's space, so the node's own transform must not be
        // applied again.
        quad.transform = parentToWorld;
        // Node tint and parent tint multiply as fractions. A blended 200 with tint 128 under a
        // parent at 255 is scaled by about 0.502 and gives 100.
        quad.color = {channel(mix(from.r, to.r, t), tint.r * parentColor.r / (255.0 * 255.0)),
                      channel(mix(from.g, to.g, t), tint.g * parentColor.g / (255.0 * 255.0)),
                      channel(mix(from.b, to.b, t), tint.b * parentColor.b / (255.0 * 255.0))};
        quad.opacity = channel(mix(from.a, to.a, t), opacityScale);
        renderer.drawQuad(quad);
    }
}

}  // namespace platform
