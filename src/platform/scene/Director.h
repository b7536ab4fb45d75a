#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/scene/Geometry.h"
#include "platform/scene/Scene.h"

namespace platform {

class ActionManager;
class EventDispatcher;
class Renderer;
class VirtualClock;

// Runs the frames: the running scene and the scene stack, the design resolution, the renderer,
// the action manager and the event dispatcher. Scene changes take effect at the next frame, so a
// scene can replace itself from its own callbacks.
class Director {
public:
    static constexpr Size kDesignSize{960, 640};
    static constexpr Size kTabletDesignSize{1024, 640};

    static Director& shared();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // --- scenes -------------------------------------------------------------------------------
    // Null before the first scene has run.
    Scene* getRunningScene() const { return running_.get(); }
    ScenePtr getRunningScenePtr() const { return running_; }
    // Starts with the first scene; throws SceneError once a scene runs (replaceScene then).
    void runWithScene(const ScenePtr& scene);
    // The running scene exits and is cleaned up. Without a running scene, the same as runWithScene.
    void replaceScene(const ScenePtr& scene);
    // The running scene exits (kept on the stack, not cleaned up) and the new one enters.
    void pushScene(const ScenePtr& scene);
    // The top scene exits and is cleaned up, the one below enters again; popping the last ends.
    void popScene();
    // The running scene and the stack exit and are cleaned up at the next frame.
    void end();
    std::size_t getSceneCount() const { return stack_.size(); }
    // True while a scene change waits for the next frame.
    bool hasPendingScene() const { return pending_ != Pending::None; }

    // --- resolution ---------------------------------------------------------------------------
    // The window (frame) in pixels and whether it is tablet-shaped; both feed the design size.
    void setFrameSize(const Size& pixels);
    const Size& getFrameSize() const { return frameSize_; }
    void setTablet(bool tablet);
    bool isTablet() const { return tablet_; }
    // The design space: height 640 with the width following the frame's aspect ratio (960 by 640
    // design), or 1024 by 640 shown whole on a tablet.
    const Size& getWinSize() const { return winSize_; }
    Size getVisibleSize() const { return winSize_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    // Frame pixels per design unit, on each axis.
    Vec2 getFrameScale() const;
    // A frame pixel (origin top left, y down) to design space (origin bottom left), and back.
    Vec2 convertToGL(const Vec2& framePoint) const;
    Vec2 convertToUI(const Vec2& designPoint) const;

    void setDisplayStats(bool on);
    bool isDisplayStats() const { return displayStats_; }

    // --- frames -------------------------------------------------------------------------------
    // One frame of `dt` real seconds: the scheduler (actions included), the pending scene change,
    // then the drawing of the running scene.
    void mainLoop(double dt);
    // Makes the clock's advance() run mainLoop for each of its frames.
    void attachTo(VirtualClock& clock);
    std::uint64_t getTotalFrames() const { return frames_; }
    double getDeltaTime() const { return deltaTime_; }

    Renderer& renderer() { return *renderer_; }
    // Null goes back to the null renderer.
    void setRenderer(std::unique_ptr<Renderer> renderer);
    ActionManager& actionManager() { return *actions_; }
    EventDispatcher& eventDispatcher() { return *events_; }

    // Ends every scene at once, drops every action and listener, purges the caches and restores
    // the resolution and the null renderer: a clean director for the next test.
    void reset();

private:
    enum class Pending { None, Replace, Push, Pop, End };
    Director();
    void applyPending();
    void updateWinSize();
    void exitScene(const ScenePtr& scene, bool cleanup);
    void enterScene(const ScenePtr& scene);

    std::vector<ScenePtr> stack_;  // the running scene is the last once it runs
    ScenePtr running_;
    ScenePtr next_;
    Pending pending_ = Pending::None;
    Size frameSize_{960, 640};
    bool tablet_ = false;
    Size winSize_{960, 640};
    bool displayStats_ = false;
    std::uint64_t frames_ = 0;
    double deltaTime_ = 0;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<EventDispatcher> events_;
};

}  // namespace platform
