// Frame time of the SDL renderer under Xvfb: a scene of 2,000 sprites and 200 labels.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/LayerColor.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Sprite.h"
#include "platform/sdl/FontLocator.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"
// The private X server comes with the test support; without it the bench needs a display of its own.
#if __has_include("support/Xvfb.h")
#include "support/Xvfb.h"
// Decides at compile time whether `frameBench` starts its own X server or relies on a display that
// is already there.
#define QZ_BENCH_XVFB 1
#endif

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Builds the window, the image and the scene, then times whole frames; `software` is the one
// difference between the two benchmarks. Every failure to get a display or window ends as a
// skipped benchmark with the reason in `why`.
void frameBench(benchmark::State& state, bool software) {
    std::string why;
#ifdef QZ_BENCH_XVFB
    // Held until the function returns. It is declared before `window`, so the server outlives the
    // window on the early return as well.
    auto xvfb = testsupport::Xvfb::start(&why);
    if (!xvfb) {
        state.SkipWithError(("no display: " + why).c_str());
        // After `SkipWithError` this loop runs no iterations. The call does not leave the
        // function, so the return below is still needed.
        for (auto _ : state) {
        }
        return;
    }
#endif
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    SdlWindow::Options options;
    options.software = software;
    // With vsync on, a frame would wait for the display's refresh and the result would show that
    // interval.
    options.vsync = false;
    auto window = SdlWindow::open(options, &why);
    if (!window) {
        state.SkipWithError(("no window: " + why).c_str());
        for (auto _ : state) {
        }
        return;
    }
    // The process id keeps two runs at the same time from sharing, and then deleting, one folder.
    const fs::path dir = fs::temp_directory_path() / ("sdl_frame_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, 240, 180, 40, 255));
    IMG_SavePNG(image, (dir / "card.png").c_str());
    SDL_FreeSurface(image);
    // Saved because the search paths are shared by the process; they are put back at the end.
    const auto searchPaths = FileUtils::shared().getSearchPaths();
    FileUtils::shared().setSearchPaths({dir.string()});

    Director& director = Director::shared();
    director.setRenderer(std::make_unique<SdlRenderer>(window->renderer(), FontLocator::locate().path));
    ScenePtr scene = Scene::create();
    scene->addChild(LayerColor::create({20, 30, 60, 255}, 960, 640));
    // A fixed seed gives a build the same scene on every run. The unsigned product wraps at 32
    // bits, and the shift drops the low bits, which repeat soonest in such a generator. The first
    // step gives 3554416254, which a range of 960 turns into 918. `range` must be above zero.
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < 2000; ++i) {
        auto sprite = Sprite::create("card.png");
        sprite->setPosition(next(960), next(640));
        if (i % 4 == 0) sprite->setRotation(next(360));
        // Scales run from 0.5 to 1.49.
        if (i % 3 == 0) sprite->setScale(0.5 + next(100) / 100.0);
        sprite->setOpacity(static_cast<std::uint8_t>(128 + next(128)));
        scene->addChild(sprite);
    }
    for (int i = 0; i < 200; ++i) {
        auto label = Label::createWithSystemFont("标签 Label " + std::to_string(i), "", 20);
        label->setPosition(next(960), next(640));
        scene->addChild(label);
    }
    director.runWithScene(scene);
    director.mainLoop(1.0 / 60);  // the first frame loads the images and the text runs
    for (auto _ : state) director.mainLoop(1.0 / 60);
    state.SetLabel(window->backendName());
    // The renderer draws through the window, so the director is reset while the window still
    // exists.
    director.reset();
    window.reset();
    FileUtils::shared().setSearchPaths(searchPaths);
    fs::remove_all(dir);
}

void BM_SdlFrameSoftware(benchmark::State& state) {
    frameBench(state, true);
}
void BM_SdlFrameAccelerated(benchmark::State& state) {
    frameBench(state, false);
}

// Wall time also counts waiting for the X server, which is a separate process and absent from this
// one's CPU time.
BENCHMARK(BM_SdlFrameSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SdlFrameAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
