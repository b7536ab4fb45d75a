/*
 * Puts the shared director on the test's virtual clock with a new scene, and resets it afterwards.
 */
#include "support/SceneTest.h"

#include "lib/Display.h"
#include "platform/scene/Director.h"

namespace testsupport {

SceneTest::SceneTest() {
    auto& director = platform::Director::shared();
    // Clears whatever an earlier test left in the shared director.
    director.reset();
    director.attachTo(clock);
    qz::display::load();
    scene = qz::display::newScene();
    director.runWithScene(scene);
    frame();
}

SceneTest::~SceneTest() {
    scene.reset();
    platform::Director::shared().reset();
}

}  // namespace testsupport
