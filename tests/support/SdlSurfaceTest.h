#pragma once

#include <SDL.h>

#include <filesystem>

#include "support/ClientTest.h"

namespace testsupport {

// The window renderer drawing into a plain 320 x 64 surface through SDL's software renderer (no
// window), with a 16 x 16 image on disk: red on its left half, green on its right.
class SdlSurfaceTest : public ClientTest {
protected:
    SdlSurfaceTest();
    ~SdlSurfaceTest() override;

    // 'r', 'g' or 'b' for a clear red, green or blue at a pixel (y from the top), else '.'.
    char at(int x, int y) const;

    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::filesystem::path file;
};

}  // namespace testsupport
