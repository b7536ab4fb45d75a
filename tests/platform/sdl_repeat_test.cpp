#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/scene/Sprite.h"
#include "platform/scene/Texture.h"
#include "platform/sdl/SdlRenderer.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// The window renderer drawing into a plain surface through SDL's software renderer (no window).
class SdlRepeatTest : public testsupport::ClientTest {
protected:
    SdlRepeatTest() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 64, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        file = std::filesystem::temp_directory_path() / ("qz_repeat_" + std::to_string(::getpid()) + ".png");
        // 16 by 16: red on the left half, green on the right.
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
        const SDL_Rect left{0, 0, 8, 16}, right{8, 0, 8, 16};
        SDL_FillRect(image, &left, SDL_MapRGBA(image->format, 255, 0, 0, 255));
        SDL_FillRect(image, &right, SDL_MapRGBA(image->format, 0, 255, 0, 255));
        IMG_SavePNG(image, file.c_str());
        SDL_FreeSurface(image);
    }
    ~SdlRepeatTest() override {
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        std::filesystem::remove(file);
    }

    // Red, green or something else at a pixel of the surface (y from the top).
    char at(int x, int y) const {
        const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        if (p[0] > 200 && p[1] < 50) return 'r';
        if (p[1] > 200 && p[0] < 50) return 'g';
        return '.';
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::filesystem::path file;
};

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
    for (int x = 2; x < 48; x += 4) strip += at(x, 56), mirrored += at(x, 24);
    EXPECT_EQ(strip, "rrggrrggrrg.");
    EXPECT_EQ(mirrored, "grrggrrggrr.");
}

}  // namespace
