#pragma once

#include <cstddef>

#include "platform/scene/Renderer.h"

namespace platform {

// The renderer of tests, CI and --headless: it draws nothing and counts what it was given.
class NullRenderer : public Renderer {
public:
    struct Counts {
        std::size_t quads = 0;
        std::size_t particles = 0;  // of the quads, those that are particles
        std::size_t texts = 0;
        std::size_t solids = 0;
        std::size_t clips = 0;
    };

    void beginFrame(const Size& designSize) override;
    void endFrame() override;
    void drawQuad(const DrawQuad& quad) override;
    void drawText(const DrawText& text) override;
    void drawSolid(const DrawSolid& solid) override;
    void pushClip(const Rect& worldRect) override;
    void popClip() override;

    std::size_t frames() const { return frames_; }
    const Counts& lastFrame() const { return last_; }  // what the last finished frame drew

private:
    Counts current_;
    Counts last_;
    std::size_t frames_ = 0;
    int clipDepth_ = 0;
};

}  // namespace platform
