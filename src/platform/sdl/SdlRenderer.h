#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Renderer.h"
#include "platform/sdl/BitmapFont.h"
#include "platform/sdl/Letterbox.h"
#include "platform/sdl/Screenshot.h"

struct SDL_Renderer;
struct SDL_Texture;
struct _TTF_Font;
struct SDL_Vertex;

namespace platform {

// Draws the scene graph into an SDL renderer, the design space letterboxed into the output.
// Images are loaded from the texture's path on first use (PNG and JPEG through SDL_image);
// a missing or unreadable one is logged once and drawn as a labelled placeholder box of the
// node's size. Text is drawn with one TTF (see FontLocator) at the pixel size it shows at; the
// label layout keeps the fixed metric, so a run wider than its laid-out width is narrowed to it.
// A font name ending in ".fnt" is a bitmap font found through the search path.
class SdlRenderer : public Renderer {
public:
    // `fontPath` "" draws no TTF text (a faint bar stands in for each run, and that is logged).
    // The renderer must be destroyed before the SDL renderer it draws into (its textures die
    // with that one).
    SdlRenderer(SDL_Renderer* renderer, std::string fontPath);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(const Size& designSize) override;
    void endFrame() override;
    void drawQuad(const DrawQuad& quad) override;
    void drawText(const DrawText& text) override;
    void drawSolid(const DrawSolid& solid) override;
    void pushClip(const Rect& worldRect) override;
    void popClip() override;
    void setDisplayStats(bool on) override { stats_ = on; }

    // The grey filter (Renderer::setGrey) is off at the start of each frame.

    // The width of a run in the real font at `fontSize` (design units); 0 without a font.
    double measureText(const std::string& text, double fontSize);
    bool hasFont() const { return fontOk_; }
    const std::string& fontPath() const { return fontPath_; }

    // The fit of the frame being drawn (or of the last one).
    const Letterbox& letterbox() const { return letterbox_; }
    // With capture on, each frame's pixels are kept before they are shown (tests, screenshots).
    void setCapture(bool on) { capture_ = on; }
    const Screenshot& lastCapture() const { return lastCapture_; }
    std::uint64_t frames() const { return frames_; }

private:
    struct Image {
        SDL_Texture* texture = nullptr;
        SDL_Texture* grey = nullptr;
        int width = 0;
        int height = 0;
        bool failed = false;
        bool greyFailed = false;
    };
    struct TextRun {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    struct Vertex {
        double x, y;  // node space
        double u, v;  // texture space, 0..1
    };

    Image* image(const std::string& path, bool grey);
    _TTF_Font* font(int pixelSize);
    TextRun* textRun(const std::string& text, int pixelSize);
    BitmapFont* bitmapFont(const std::string& name);
    void drawPlaceholder(const DrawQuad& quad, const std::string& name);
    // A repeating quad as one quad per tile of the image; false when it must be drawn stretched.
    bool drawTiled(const DrawQuad& quad, int imageWidth, int imageHeight);
    void drawPlainText(const DrawText& text);  // the glyphs alone, without stroke or halo
    void drawBitmapText(BitmapFont& font, const DrawText& text);
    void drawTextIn(const std::string& text, double fontSize, const Rect& box, const AffineTransform& transform,
                    Color3B color, std::uint8_t opacity, bool centred);
    // Triangles of `vertices` (a fan from the first), in node space through `transform`.
    void fan(SDL_Texture* texture, const std::vector<Vertex>& vertices, const AffineTransform& transform, Color3B color,
             std::uint8_t opacity);
    bool copyRect(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices, const Color3B& color,
                  std::uint8_t opacity);
    void applyClip();
    Color3B filtered(const Color3B& c) const;
    double pixelScale(const AffineTransform& transform) const;
    void logOnce(const std::string& key, const std::string& line);

    SDL_Renderer* renderer_;
    std::string fontPath_;
    bool fontOk_ = false;
    std::map<int, _TTF_Font*> fonts_;
    std::map<std::string, Image> images_;
    std::map<std::string, TextRun> texts_;
    std::map<std::string, std::unique_ptr<BitmapFont>> bitmapFonts_;
    std::map<std::string, bool> logged_;
    Letterbox letterbox_;
    struct ClipRect {
        int x, y, w, h;
    };
    std::vector<ClipRect> clips_;
    bool clippedOut_ = false;
    bool stats_ = false;
    bool capture_ = false;
    Screenshot lastCapture_;
    std::uint64_t frames_ = 0;
    std::uint64_t lastCounter_ = 0;
    double fps_ = 0;
};

}  // namespace platform
