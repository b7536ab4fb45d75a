/*
 * Checks that a sprite with repeat wrap fills a rectangle wider than its image with copies, and
 * that flipping mirrors the whole strip.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/Sprite.h"
#include "platform/scene/Texture.h"
#include "platform/sdl/SdlRenderer.h"
#include "support/SdlSurfaceTest.h"

using namespace platform;

namespace {

using SdlRepeatTest = testsupport::SdlSurfaceTest;

TEST_F(SdlRepeatTest, RepeatingSpriteTilesItsImage) {
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    auto texture = std::make_shared<Texture>("line.png", file.string(), 16, 16);
    auto sprite = Sprite::createWithTexture(texture);
    sprite->setAnchorPoint({0, 0});
    sprite->setRepeatWrap(true);
    sprite->setTextureRect(Rect(0, 0, 44, 16));  // two tiles and three quarters
    SdlRenderer renderer(sdl, "");
    renderer.beginFrame({320, 64});
    sprite->visit(renderer, AffineTransform(), 255, Color3B::white());
    sprite->setPositionY(32);
    sprite->setFlippedX(true);  // the whole strip mirrored, each tile with it
    sprite->visit(renderer, AffineTransform(), 255, Color3B::white());
    renderer.endFrame();

    std::string strip, mirrored;
    // Samples every 4 pixels give four letters per 16-pixel tile, two for each colour. The strip
    // is 44 wide, so the twelfth sample, at x = 46, falls outside.
    for (int x = 2; x < 48; x += 4) strip += at(x, 56), mirrored += at(x, 24);
    EXPECT_EQ(strip, "rrggrrggrrg.");
    EXPECT_EQ(mirrored, "grrggrrggrr.");
}

}  // namespace
