#pragma once

#include <cstdint>
#include <string>

#include "platform/scene/Color.h"
#include "platform/scene/Geometry.h"
#include "platform/scene/Texture.h"

namespace platform {

// One textured rectangle: `rect` of `texture` drawn over (0,0)-(size) of the node's space.
// `texture` is null when the image is missing; `missingName` then says which one.
struct DrawQuad {
    const Texture* texture = nullptr;
    std::string missingName;
    Rect textureRect;
    Rect rect;                  // in the node's space
    AffineTransform transform;  // node space to world (design space)
    Color3B color;
    std::uint8_t opacity = 255;
    bool flippedX = false;
    bool flippedY = false;
    // A radial progress shows this share (0 to 100) of the quad, swept from 12 o'clock; -1 is all.
    double radialPercentage = -1;
    bool radialReverse = false;
    // The texture repeats: a texture rectangle past the image's edges tiles it.
    bool repeat = false;
    // One particle of a particle system (drawn like any quad; the null renderer counts them).
    bool particle = false;
};

// One line of text; `origin` is its lower left corner in the node's space.
struct DrawText {
    std::string text;
    std::string fontName;
    double fontSize = 0;
    Vec2 origin;
    AffineTransform transform;
    Color3B color;
    std::uint8_t opacity = 255;
    std::string bmFontFile;  // a bitmap-font label's .fnt file; empty for the system font
    // A stroke round each glyph, outlineSize points wide; 0 draws none.
    double outlineSize = 0;
    Color4B outlineColor{0, 0, 0, 255};
    // A soft halo behind the glyphs.
    bool glow = false;
    Color4B glowColor{0, 0, 0, 255};
};

struct DrawSolid {
    Rect rect;  // in the node's space
    AffineTransform transform;
    Color3B color;
    std::uint8_t opacity = 255;
};

// What the director draws through each frame. Nodes describe themselves as quads, text runs and
// solid rectangles; a clip limits what follows to a world rectangle until its pop.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame(const Size& designSize) = 0;
    virtual void endFrame() = 0;
    virtual void drawQuad(const DrawQuad& quad) = 0;
    virtual void drawText(const DrawText& text) = 0;
    virtual void drawSolid(const DrawSolid& solid) = 0;
    virtual void pushClip(const Rect& worldRect) = 0;
    virtual void popClip() = 0;
    // The grey filter as a draw state: what is drawn while it is on comes out desaturated. A node
    // marked grey turns it on for itself and its children (Node::visit).
    virtual void setGrey(bool on) { grey_ = on; }
    bool isGrey() const { return grey_; }
    // The frame statistics overlay; a renderer without a screen ignores it.
    virtual void setDisplayStats(bool on) { (void)on; }

protected:
    bool grey_ = false;
};

}  // namespace platform
