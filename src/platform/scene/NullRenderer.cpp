/*
 * Tallies draw calls while a frame is open and publishes them in endFrame, so a count read
 * mid-frame still belongs to the previous frame.
 */
#include "platform/scene/NullRenderer.h"

namespace platform {

void NullRenderer::beginFrame(const Size&) {
    current_ = {};
    clipDepth_ = 0;
}

void NullRenderer::endFrame() {
    last_ = current_;
    ++frames_;
}

void NullRenderer::drawQuad(const DrawQuad& quad) {
    ++current_.quads;
    if (quad.particle) ++current_.particles;
}
void NullRenderer::drawText(const DrawText&) {
    ++current_.texts;
}
void NullRenderer::drawSolid(const DrawSolid&) {
    ++current_.solids;
}

void NullRenderer::pushClip(const Rect&) {
    ++current_.clips;
    ++clipDepth_;
}

// An unmatched pop leaves the depth at zero.
void NullRenderer::popClip() {
    if (clipDepth_ > 0) --clipDepth_;
}

}  // namespace platform
