#include <gtest/gtest.h>

#include <string>

#include "platform/scene/ParticleSystem.h"
#include "platform/scene/TextureCache.h"
#include "platform/sdl/SdlRenderer.h"
#include "support/SdlSurfaceTest.h"

using namespace platform;

namespace {

// The window renderer drawing particles into a plain surface.
class SdlParticleTest : public testsupport::SdlSurfaceTest {
protected:
    ~SdlParticleTest() override { TextureCache::shared().removeAllTextures(); }

    // One still particle of side 16 at (x, 32).
    static ParticleSystemPtr one(const std::string& texture, double x, ParticleDescription::Colour colour) {
        ParticleDescription d;
        d.texture = texture;
        d.rate = 1000;
        d.maxParticles = 1;
        d.life = 10;
        d.startSize = d.endSize = 16;
        d.startColour = d.endColour = colour;
        auto system = ParticleSystem::createWithDescription(d);
        system->setPosition({x, 32});
        system->update(1.0 / 60);
        return system;
    }
};

TEST_F(SdlParticleTest, ParticlesDrawTheirImageOrASquareOfTheirColour) {
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    auto textured = one(file.string(), 40, {255, 255, 255, 255});
    auto bare = one("res/vfx/none.png", 200, {0, 0, 255, 255});
    ASSERT_EQ(textured->getParticleCount(), 1u);
    ASSERT_EQ(bare->getParticleCount(), 1u);
    SdlRenderer renderer(sdl, "");
    renderer.beginFrame({320, 64});
    textured->visit(renderer, AffineTransform(), 255, Color3B::white());
    bare->visit(renderer, AffineTransform(), 255, Color3B::white());
    renderer.endFrame();
    std::string row;
    for (const int x : {28, 36, 44, 52, 196, 204, 214}) row += at(x, 32);
    // The image where the particle stands; without one a square of its colour, not a labelled box.
    EXPECT_EQ(row, ".rg.bb.");
}

}  // namespace
