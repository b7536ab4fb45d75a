#pragma once

#include "platform/scene/Scene.h"
#include "support/ClientTest.h"

namespace testsupport {

// The usual fixture with a running scene: the director driven by the virtual clock, the display
// facts read, a new scene running after one frame. The director is reset afterwards.
class SceneTest : public ClientTest {
protected:
    SceneTest();
    ~SceneTest() override;

    void frame() { clock.advance(1.0 / 60); }

    platform::ScenePtr scene;
};

}  // namespace testsupport
