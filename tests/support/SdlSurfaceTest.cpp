/*
 * Sets up a software renderer over a memory surface and writes a two-coloured PNG for tests to
 * draw, then reads single pixels back as letters. The surface belongs to the fixture and must
 * outlive the renderer that draws into it.
 */
#include "support/SdlSurfaceTest.h"

#include <SDL_image.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace testsupport {

SdlSurfaceTest::SdlSurfaceTest() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 64, 32, SDL_PIXELFORMAT_RGBA32);
    sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    // The process id and test name keep tests that run at the same time from sharing a file.
    file = std::filesystem::temp_directory_path() /
           ("qz_surface_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    const SDL_Rect left{0, 0, 8, 16}, right{8, 0, 8, 16};
    SDL_FillRect(image, &left, SDL_MapRGBA(image->format, 255, 0, 0, 255));
    SDL_FillRect(image, &right, SDL_MapRGBA(image->format, 0, 255, 0, 255));
    IMG_SavePNG(image, file.c_str());
    SDL_FreeSurface(image);
}

SdlSurfaceTest::~SdlSurfaceTest() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    std::filesystem::remove(file);
}

char SdlSurfaceTest::at(int x, int y) const {
    // Rows are pitch bytes apart, which can exceed width * 4; RGBA32 puts the bytes in the order
    // R, G, B, A on every platform.
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
    // The thresholds allow for slight blending: (255, 0, 0) gives 'r', while an even mix (128,
    // 128, 0) gives '.'.
    if (p[0] > 200 && p[1] < 50 && p[2] < 50) return 'r';
    if (p[1] > 200 && p[0] < 50) return 'g';
    if (p[2] > 200 && p[0] < 50 && p[1] < 50) return 'b';
    return '.';
}

}  // namespace testsupport
