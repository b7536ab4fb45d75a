/*
 * Compares the frame cost of animated skeletons with that of plain rotating sprites. The skeleton
 * is built as a JSON document and parsed once, and all armatures of a run are created from that
 * one result. Both benchmarks fill the scene of a `Stage`, call `run` for one untimed frame, and
 * then time steps of 1/60 s. The `Stage` resets the shared director, scheduler and clock on both
 * sides of a run, so it has to be created before anything is added to them.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Json.h"
#include "platform/Scheduler.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/RotateBy.h"
#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrame.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/skeleton/Armature.h"
#include "platform/skeleton/SkeletonLoader.h"
#include "platform/skeleton/WorldClock.h"

using namespace platform;

namespace {

// 20 bones in a chain of fours, 15 slots, every bone keyed in all three tracks over a 1 s loop.
SkeletonDataPtr benchSkeleton() {
    Json bones = Json::array(), slots = Json::array(), tracks = Json::array();
    for (int i = 0; i < 20; ++i) {
        Json bone = {{"name", "b" + std::to_string(i)}, {"x", 5}, {"y", 3}};
        // Every fourth bone is a root: b0 carries b1, b1 carries b2, b2 carries b3, and b4 starts
        // anew. That makes five chains, with each parent listed before its child.
        if (i % 4 != 0) bone["parent"] = "b" + std::to_string(i - 1);
        bones.push_back(bone);
        const std::string easing = i % 2 ? "inout" : "linear";
        // The last key of each track repeats the first one's values, so the loop closes without a
        // jump. The easing is set on the first key of the move and turn tracks: odd bones use
        // "inout", even ones "linear".
        tracks.push_back(
            {{"bone", "b" + std::to_string(i)},
             {"translate",
              {{{"time", 0}, {"x", 0}, {"easing", easing}}, {{"time", 0.5}, {"x", 4}}, {{"time", 1}, {"x", 0}}}},
             {"rotate",
              {{{"time", 0}, {"angle", 0}, {"easing", easing}},
               {{"time", 0.5}, {"angle", 20}},
               {{"time", 1}, {"angle", 0}}}},
             {"scale",
              {{{"time", 0}, {"x", 1}, {"y", 1}},
               {{"time", 0.5}, {"x", 1.1}, {"y", 0.9}},
               {{"time", 1}, {"x", 1}, {"y", 1}}}}});
    }
    // Slots sit on b0 to b14; b15 to b19 are animated but carry no picture.
    for (int i = 0; i < 15; ++i) {
        slots.push_back({{"name", "s" + std::to_string(i)},
                         {"bone", "b" + std::to_string(i)},
                         {"attachment", "a"},
                         {"attachments", {{{"name", "a"}, {"frame", "bench_part.png"}}}}});
    }
    const Json doc = {{"format", "qz-skeleton"},
                      {"version", 1},
                      {"bones", bones},
                      {"slots", slots},
                      {"animations", {{{"name", "Stand"}, {"duration", 1}, {"bones", tracks}}}}};
    return SkeletonLoader::parse(doc.dump(), "bench/skeleton.xml");
}

// Being the first local of a benchmark, it is destroyed last, after the other locals have let go
// of their references. Its own scene reference goes before the shared objects are reset.
struct Stage {
    Stage() {
        Director::shared().reset();
        Scheduler::shared().reset();
        WorldClock::shared().reset();
        texture = std::make_shared<Texture>("bench", "", 64, 64);
        scene = Scene::create();
    }
    ~Stage() {
        scene.reset();
        WorldClock::shared().reset();
        SpriteFrameCache::shared().removeSpriteFrames();
        Director::shared().reset();
        Scheduler::shared().reset();
    }
    // Call it once the scene is filled, so that the zero-length frame already covers all the
    // nodes.
    void run() {
        Director::shared().runWithScene(scene);
        Director::shared().mainLoop(0);
    }

    TexturePtr texture;
    ScenePtr scene;
};

// One frame of n skeletons on the world clock: the scheduler advances the clock, then the null
// renderer is visited.
void BM_SkeletonFrame(benchmark::State& state) {
    Stage stage;
    // The name must equal the "frame" that the slots of `benchSkeleton` ask for.
    SpriteFrameCache::shared().addSpriteFrame(SpriteFrame::create(stage.texture, Rect(0, 0, 16, 16)), "bench_part.png");
    const SkeletonDataPtr data = benchSkeleton();
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto armature = Armature::create(data);
        // Rows of 40: the integer division comes before the product, so i = 85 lands at x 120, y
        // 48.
        armature->setPosition(i % 40 * 24.0, i / 40 * 24.0);
        stage.scene->addChild(armature);
        armature->gotoAndPlay("Stand");
        // Spread over the loop, so that the keyframe searches differ.
        armature->advance(i * 0.013);
        WorldClock::shared().add(armature);
    }
    WorldClock::shared().startTicking();
    stage.run();
    for (auto _ : state) Director::shared().mainLoop(1.0 / 60);
    // Calculated, not measured: one quad for each of the 15 slots.
    state.counters["quads"] = static_cast<double>(n * 15);
}
BENCHMARK(BM_SkeletonFrame)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

// One frame of n sprites, each running RotateBy for ever.
void BM_RotatingSpriteFrame(benchmark::State& state) {
    Stage stage;
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto sprite = Sprite::createWithTexture(stage.texture);
        sprite->setPosition(i % 60 * 16.0, i / 60 * 12.0);
        stage.scene->addChild(sprite);
        sprite->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    }
    stage.run();
    for (auto _ : state) Director::shared().mainLoop(1.0 / 60);
    state.counters["quads"] = n;
}
// The 3,000 sprites match the 200 skeletons of 15 quads, so those two results can be compared.
BENCHMARK(BM_RotatingSpriteFrame)->Arg(200)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
