/*
 * Draws frames through an SDL renderer. beginFrame() fits the design space to the output and sets
 * the base clip; the draw calls build vertices in node space, which fan() maps through the node's
 * transform and the letterbox to output pixels; endFrame() adds the overlay, captures, presents
 * and trims the text cache. Images, fonts and text runs are cached on first use, and failures are
 * remembered so that a bad file is not tried again each frame. The clip stack and the grey flag
 * apply to whatever is drawn while they are set.
 */
#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Console.h"
#include "platform/FileUtils.h"
#include "platform/scene/Label.h"

namespace platform {

namespace {

// Upper bound for the size a font is opened at, which also bounds the surface and texture made for
// a text run.
constexpr int kMaxFontPixels = 512;
// Text runs not drawn for this many frames go once the cache is over its size.
constexpr std::size_t kMaxTextRuns = 1024;
constexpr std::uint64_t kTextRunFrames = 120;
constexpr double kPlaceholderFontSize = 14;
// A repeating quad past this many tiles is drawn stretched instead (a tiny image over a huge
// rectangle would cost a frame).
constexpr double kMaxTiles = 4096;

// The weights add up to 256, so the shift by 8 is the division by their sum: white stays 255, and
// pure red gives 77 * 255 / 256 = 76. The sum fits an int and the result fits a byte.
std::uint8_t luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b) >> 8);
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The trailing slash is kept so that a file name can be appended directly: "fonts/a.fnt" gives
// "fonts/", and a bare name gives "".
std::string dirName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The surface stays the caller's to free, and the result is null on failure. Blending is switched
// on explicitly because SDL leaves it off for a surface without alpha, and opacity would then have
// no effect.
SDL_Texture* textureFrom(SDL_Renderer* renderer, SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// A desaturated copy of `surface` (which is left as it is); null when it cannot be made.
SDL_Surface* greyCopy(SDL_Surface* surface) {
    // RGBA32 puts red, green, blue and alpha in that byte order on any machine, so the loop can
    // work on bytes and leave the fourth one, alpha, as it was.
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!copy) return nullptr;
    if (SDL_LockSurface(copy) != 0) {
        SDL_FreeSurface(copy);
        return nullptr;
    }
    auto* bytes = static_cast<std::uint8_t*>(copy->pixels);
    for (int y = 0; y < copy->h; ++y) {
        // Rows are found by pitch, not by width * 4, because a surface may pad its rows.
        std::uint8_t* p = bytes + static_cast<std::ptrdiff_t>(y) * copy->pitch;
        for (int x = 0; x < copy->w; ++x, p += 4) p[0] = p[1] = p[2] = luminance(p[0], p[1], p[2]);
    }
    SDL_UnlockSurface(copy);
    return copy;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::string fontPath)
    : renderer_(renderer), fontPath_(std::move(fontPath)) {
    if (fontPath_.empty()) {
        Console::shared().print("[ERR] SdlRenderer: no font found; text is shown as bars");
        return;
    }
    // Switched on before the probe, since font() returns null while it is off. A failed open
    // switches it off again.
    fontOk_ = true;
    TTF_Font* probe = font(16);
    if (!probe) return;  // logged; fontOk_ is off now
    // One common Chinese character stands for the whole range here; a font without it is still
    // used, with only a warning.
    if (!TTF_GlyphIsProvided32(probe, U'\u4E2D')) {
        Console::shared().print("[WARN] SdlRenderer: the font " + fontPath_ + " has no CJK glyphs");
    }
}

// Textures belong to this object but the SDL renderer does not: it is never destroyed here. It
// must still exist when this runs, and SDL_ttf must still be running for the fonts to be closed.
SdlRenderer::~SdlRenderer() {
    for (auto& [key, run] : texts_) {
        if (run.texture) SDL_DestroyTexture(run.texture);
    }
    for (auto& [key, image] : images_) {
        if (image.texture) SDL_DestroyTexture(image.texture);
        if (image.grey) SDL_DestroyTexture(image.grey);
    }
    for (auto& [size, f] : fonts_) {
        if (f) TTF_CloseFont(f);
    }
}

// emplace succeeds only for a key not seen before, so a problem met every frame prints a single
// line per key.
void SdlRenderer::logOnce(const std::string& key, const std::string& line) {
    if (logged_.emplace(key, true).second) Console::shared().print(line);
}

// --- resources ----------------------------------------------------------------------------------

TTF_Font* SdlRenderer::font(int pixelSize) {
    if (!fontOk_) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxFontPixels);
    if (const auto found = fonts_.find(pixelSize); found != fonts_.end()) return found->second;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), pixelSize);
    if (!f) {
        Console::shared().print("[ERR] SdlRenderer: cannot open the font " + fontPath_ + ": " + TTF_GetError() +
                                "; text is shown as bars");
        // One failed open gives up on the font at every size, so the error is printed once and
        // later text goes straight to bars. Sizes already opened stay in fonts_ for the destructor
        // to close.
        fontOk_ = false;
        return nullptr;
    }
    fonts_[pixelSize] = f;
    return f;
}

// Returns the cached entry for a path, loading it on first use, or null once it has failed. The
// grey texture is made only when asked for, so an image first drawn in colour and later in grey is
// decoded a second time; the colour texture is kept from the first.
SdlRenderer::Image* SdlRenderer::image(const std::string& path, bool grey) {
    Image& entry = images_[path];
    if (entry.failed) return nullptr;
    if (!entry.texture || (grey && !entry.grey && !entry.greyFailed)) {
        SDL_Surface* surface = IMG_Load(path.c_str());
        if (!surface) {
            Console::shared().print("[ERR] SdlRenderer: cannot load the image " + path + ": " + IMG_GetError());
            // Kept with the entry, so later frames return null at once instead of reading the disk
            // and logging again.
            entry.failed = true;
            return nullptr;
        }
        if (!entry.texture) {
            entry.texture = textureFrom(renderer_, surface);
            entry.width = surface->w;
            entry.height = surface->h;
        }
        if (grey && !entry.grey) {
            if (SDL_Surface* g = greyCopy(surface)) {
                entry.grey = textureFrom(renderer_, g);
                SDL_FreeSurface(g);
            }
            // Without a grey copy the image is drawn in colour rather than loaded again each frame.
            entry.greyFailed = !entry.grey;
        }
        SDL_FreeSurface(surface);
        // Checked after the surface is freed, so this path leaks nothing. A missing grey texture
        // alone is no failure, as the callers fall back to the colour one.
        if (!entry.texture) {
            Console::shared().print("[ERR] SdlRenderer: cannot make a texture of " + path + ": " + SDL_GetError());
            entry.failed = true;
            return nullptr;
        }
    }
    return &entry;
}

SdlRenderer::TextRun* SdlRenderer::textRun(const std::string& text, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxFontPixels);
    // The separator keeps size and text apart: without it, size 14 with "5" and size 1 with "45"
    // would both be "145".
    const std::string key = std::to_string(pixelSize) + '\x1f' + text;
    if (const auto found = texts_.find(key); found != texts_.end()) {
        found->second.lastUsed = frames_;
        return found->second.texture ? &found->second : nullptr;
    }
    // The entry is stored before anything can fail. A run that cannot be made stays with a null
    // texture, and the lookup above returns null for it without trying again, until the cache
    // drops it.
    TextRun& run = texts_[key];
    run.lastUsed = frames_;
    TTF_Font* f = font(pixelSize);
    if (!f) return nullptr;
    // Rendered in white so that one cached run serves any text colour: the tint is multiplied in
    // when it is drawn.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return nullptr;  // an empty or unrenderable run: nothing to show, remembered
    run.texture = textureFrom(renderer_, surface);
    run.width = surface->w;
    run.height = surface->h;
    SDL_FreeSurface(surface);
    return run.texture ? &run : nullptr;
}

BitmapFont* SdlRenderer::bitmapFont(const std::string& name) {
    if (const auto found = bitmapFonts_.find(name); found != bitmapFonts_.end()) return found->second.get();
    // The slot is created empty before the search, so each failure below leaves a null that the
    // next call returns silently. The caller then falls back to the system font.
    std::unique_ptr<BitmapFont>& slot = bitmapFonts_[name];
    FileUtils& files = FileUtils::shared();
    const std::string path = files.fullPathForFilename(name);
    if (path.empty()) {
        Console::shared().print("[ERR] SdlRenderer: bitmap font not found: " + name + "; the system font stands in");
        return nullptr;
    }
    try {
        std::string why;
        slot = BitmapFont::parse(files.getStringFromFile(path), &why);
        if (!slot) {
            Console::shared().print("[ERR] SdlRenderer: bad bitmap font " + name + ": " + why +
                                    "; the system font stands in");
            return nullptr;
        }
    } catch (const std::exception& e) {
        Console::shared().print("[ERR] SdlRenderer: cannot read the bitmap font " + name + ": " + e.what());
        return nullptr;
    }
    // Page images are named relative to the font file, so its folder is passed along before the
    // pages are used.
    slot->resolvePages(dirName(path));
    return slot.get();
}

// --- frame --------------------------------------------------------------------------------------

void SdlRenderer::beginFrame(const Size& designSize) {
    int w = 0, h = 0;
    // Asks for output pixels, not window units; on a high-density display the two differ, and
    // everything drawn here is in output pixels.
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    letterbox_ = Letterbox(designSize, {static_cast<double>(w), static_cast<double>(h)});
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Nothing is drawn on the bars.
    clips_.clear();
    // Both edges are rounded, and the size is taken between them. With x at 10.4 and a width of
    // 100.3 the right edge is 110.7, so the clip runs from 10 to 111; rounding the width alone
    // would end it at 110.
    const int x0 = static_cast<int>(std::lround(letterbox_.viewportX()));
    const int y0 = static_cast<int>(std::lround(letterbox_.viewportY()));
    const int x1 = static_cast<int>(std::lround(letterbox_.viewportX() + letterbox_.viewportWidth()));
    const int y1 = static_cast<int>(std::lround(letterbox_.viewportY() + letterbox_.viewportHeight()));
    // This first entry is the base of the stack: pushClip() intersects with it and popClip() never
    // removes it.
    clips_.push_back({x0, y0, x1 - x0, y1 - y0});
    applyClip();
    grey_ = false;
}

void SdlRenderer::endFrame() {
    // Clips left over from the scene must not cut the overlay, which is placed in output pixels
    // and may lie on the bars.
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    clippedOut_ = false;
    const std::uint64_t now = SDL_GetPerformanceCounter();
    // The first frame has no earlier counter to compare with. The second test keeps the difference
    // above zero, so the division below is sound.
    if (lastCounter_ != 0 && now > lastCounter_) {
        const double dt = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
        // The first measurement is taken as it is, later ones count for a tenth. At an average of
        // 60, a frame of 0.05 s (20 FPS) gives 54 + 2 = 56.
        fps_ = fps_ == 0 ? 1.0 / dt : fps_ * 0.9 + 0.1 / dt;
    }
    lastCounter_ = now;
    if (stats_) {
        char line[64];
        std::snprintf(line, sizeof line, "FPS %.1f", fps_);
        if (TextRun* run = textRun(line, 14)) {
            const SDL_Rect dst{4, 4, run->width, run->height};
            // Color and alpha mods stay on a texture between uses, and cached runs are shared with
            // ordinary text, so both are reset here.
            SDL_SetTextureColorMod(run->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(run->texture, 255);
            SDL_RenderCopy(renderer_, run->texture, nullptr, &dst);
        }
    }
    if (capture_) {
        int w = 0, h = 0;
        // The pixels are read before SDL_RenderPresent, after which the back buffer's content is
        // no longer defined. The overlay is already drawn and so is part of the capture. Rows are
        // packed at w * 4 bytes, the layout Screenshot::at() indexes.
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        lastCapture_.width = w;
        lastCapture_.height = h;
        lastCapture_.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
        if (w > 0 && h > 0 &&
            SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, lastCapture_.rgba.data(), w * 4) != 0) {
            logOnce("capture", std::string("[ERR] SdlRenderer: cannot read the frame's pixels: ") + SDL_GetError());
            lastCapture_ = {};
        }
    }
    SDL_RenderPresent(renderer_);
    ++frames_;
    if (texts_.size() > kMaxTextRuns) {
        std::erase_if(texts_, [this](auto& entry) {
            // A run last used in frame 100 is kept through frame 220 and dropped from 221 on. Runs
            // still in use are never dropped, so the cache may stay over its size while a scene
            // shows that many.
            if (entry.second.lastUsed + kTextRunFrames >= frames_) return false;
            if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
            return true;
        });
    }
}

// --- clipping -----------------------------------------------------------------------------------

void SdlRenderer::applyClip() {
    if (clips_.empty()) {
        clippedOut_ = false;
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const ClipRect& c = clips_.back();
    // An empty clip becomes a flag instead of an SDL rectangle. SDL keeps the previous clip
    // meanwhile, so drawing has to test clippedOut_ first, as fan(), drawQuad() and the text
    // methods do.
    clippedOut_ = c.w <= 0 || c.h <= 0;
    if (clippedOut_) return;
    const SDL_Rect rect{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlRenderer::pushClip(const Rect& worldRect) {
    // World y points up and window y down, so the top left of the window rectangle comes from the
    // smallest x and the largest y.
    const Vec2 topLeft = letterbox_.toWindow({worldRect.getMinX(), worldRect.getMaxY()});
    const Vec2 bottomRight = letterbox_.toWindow({worldRect.getMaxX(), worldRect.getMinY()});
    auto px = [](double v) {
        // Rounding a NaN or a huge value to int has no defined result: non-finite edges become 0,
        // and the others are held to a million pixels either way.
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6)));
    };
    int x0 = px(topLeft.x), y0 = px(topLeft.y), x1 = px(bottomRight.x), y1 = px(bottomRight.y);
    // A nested clip can only shrink the one around it. Inside 100..300, a clip of 250..400 becomes
    // 250..300. One of 350..400 would have its right edge at 300, left of its start, and the width
    // is raised from -50 to 0.
    if (!clips_.empty()) {
        const ClipRect& outer = clips_.back();
        x0 = std::max(x0, outer.x);
        y0 = std::max(y0, outer.y);
        x1 = std::min(x1, outer.x + outer.w);
        y1 = std::min(y1, outer.y + outer.h);
    }
    clips_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    applyClip();
}

void SdlRenderer::popClip() {
    // The viewport clip of the frame stays.
    if (clips_.size() > 1) clips_.pop_back();
    applyClip();
}

// --- drawing ------------------------------------------------------------------------------------

Color3B SdlRenderer::filtered(const Color3B& c) const {
    // Covers flat colours and tints while grey is on; the texels themselves are greyed in the
    // separate copy that image() keeps.
    if (!grey_) return c;
    const std::uint8_t l = luminance(c.r, c.g, c.b);
    return {l, l, l};
}

// The square root of the determinant is the mean scale of the transform, whatever its rotation or
// mirroring: a node stretched 2 by 8 counts as 4. Text uses it to choose a font size in pixels.
double SdlRenderer::pixelScale(const AffineTransform& t) const {
    return letterbox_.scale() * std::sqrt(std::abs(t.a * t.d - t.b * t.c));
}

// Draws a polygon as triangles that share vertex 0, so the vertices must go round the shape in
// order, with the whole of it visible from the first one. Positions are in node space and texture
// coordinates run from 0 to 1; a null texture gives a plain fill. One non-finite point drops the
// shape.
void SdlRenderer::fan(SDL_Texture* texture, const std::vector<Vertex>& vertices, const AffineTransform& transform,
                      Color3B color, std::uint8_t opacity) {
    if (clippedOut_ || vertices.size() < 3 || opacity == 0) return;
    color = filtered(color);
    std::vector<SDL_Vertex> out;
    out.reserve(vertices.size());
    for (const Vertex& v : vertices) {
        const Vec2 p = letterbox_.toWindow(transform.apply({v.x, v.y}));
        if (!p.isFinite()) return;
        // Far outside any window, and inside what a float holds.
        const double x = std::clamp(p.x, -1e7, 1e7), y = std::clamp(p.y, -1e7, 1e7);
        out.push_back({{static_cast<float>(x), static_cast<float>(y)},
                       {color.r, color.g, color.b, opacity},
                       {static_cast<float>(v.u), static_cast<float>(v.v)}});
    }
    if (texture && out.size() == 4 && copyRect(texture, out, color, opacity)) return;
    std::vector<int> indices;
    indices.reserve((vertices.size() - 2) * 3);
    // Five vertices give the triangles 0 1 2, 0 2 3 and 0 3 4, which is the (5 - 2) * 3 = 9
    // indices reserved above.
    for (int i = 1; i + 1 < static_cast<int>(out.size()); ++i) {
        indices.push_back(0);
        indices.push_back(i);
        indices.push_back(i + 1);
    }
    SDL_RenderGeometry(renderer_, texture, out.data(), static_cast<int>(out.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

// An unrotated textured rectangle goes through the renderer's copy, which SDL's software
// renderer does far faster than two triangles. False when the quad is not such a rectangle.
bool SdlRenderer::copyRect(SDL_Texture* texture, const std::vector<SDL_Vertex>& v, const Color3B& color,
                           std::uint8_t opacity) {
    // Positions have been through floating-point transforms, so edges count as straight within a
    // thousandth of a pixel. A quarter turn fails the test too and is drawn as triangles.
    auto same = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    // Corners in the order bottom left, bottom right, top right, top left (of node space).
    const bool aligned = (same(v[0].position.y, v[1].position.y) && same(v[1].position.x, v[2].position.x) &&
                          same(v[2].position.y, v[3].position.y) && same(v[3].position.x, v[0].position.x));
    if (!aligned) return false;
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) return false;
    const SDL_Vertex& a = v[0];
    const SDL_Vertex& c = v[2];
    const float x0 = std::min(a.position.x, c.position.x), x1 = std::max(a.position.x, c.position.x);
    const float y0 = std::min(a.position.y, c.position.y), y1 = std::max(a.position.y, c.position.y);
    // Which texture edge lies at the left and at the top of the screen rectangle.
    const bool aLeft = a.position.x <= c.position.x;
    // A mirroring transform can put the first corner on the right or at the top, so the sides are
    // read from the final positions and not assumed.
    const bool aTop = a.position.y <= c.position.y;
    const float uLeft = aLeft ? a.tex_coord.x : c.tex_coord.x, uRight = aLeft ? c.tex_coord.x : a.tex_coord.x;
    const float vTop = aTop ? a.tex_coord.y : c.tex_coord.y, vBottom = aTop ? c.tex_coord.y : a.tex_coord.y;
    // SDL wants a source rectangle in texels with a positive size, so the coordinates are sorted
    // here and their direction is kept for the flip. With u from 0.75 on the left to 0.25 on the
    // right of a 200 texel texture, the source is 50..150, flipped horizontally.
    const float su0 = std::min(uLeft, uRight) * tw, su1 = std::max(uLeft, uRight) * tw;
    const float sv0 = std::min(vTop, vBottom) * th, sv1 = std::max(vTop, vBottom) * th;
    const SDL_Rect src{static_cast<int>(std::lround(su0)), static_cast<int>(std::lround(sv0)),
                       static_cast<int>(std::lround(su1 - su0)), static_cast<int>(std::lround(sv1 - sv0))};
    // A slice under half a texel rounds to nothing; the triangles can still sample it, so the
    // caller takes that way.
    if (src.w <= 0 || src.h <= 0) return false;
    const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
    const int flip = (uLeft > uRight ? SDL_FLIP_HORIZONTAL : 0) | (vTop > vBottom ? SDL_FLIP_VERTICAL : 0);
    // Set before each copy because the mods persist on the texture. SDL_RenderGeometry ignores
    // them and takes its colour from the vertices.
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, opacity);
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    return true;
}

namespace {

// The point where a ray from the centre of `r` at `angle` (radians, clockwise from 12 o'clock)
// leaves it.
Vec2 edgePoint(const Rect& r, double angle) {
    const double dx = std::sin(angle);
    const double dy = std::cos(angle);
    const double hw = r.size.width / 2;
    const double hh = r.size.height / 2;
    // Distance along the ray to the left or right side and to the top or bottom; the nearer one is
    // where it leaves. For a 100 x 60 rectangle at 45 degrees these are 70.7 and 42.4, so the
    // point lies on the top edge, 30 right of and 30 above the centre. A ray parallel to a side
    // gets a huge distance, which avoids a division by zero.
    const double tx = std::abs(dx) > 1e-12 ? hw / std::abs(dx) : 1e300;
    const double ty = std::abs(dy) > 1e-12 ? hh / std::abs(dy) : 1e300;
    const double t = std::min(tx, ty);
    return {r.getMidX() + dx * t, r.getMidY() + dy * t};
}

}  // namespace

// Picks one way to show the quad: a plain square or a placeholder without a usable image, tiles
// when a repeating texture rectangle reaches past the image, otherwise a rectangle or a radial fan
// handed to fan().
void SdlRenderer::drawQuad(const DrawQuad& quad) {
    if (clippedOut_ || quad.opacity == 0) return;
    const Rect& r = quad.rect;
    // Written as a negated comparison so that NaN is rejected as well; the divisions by width and
    // height in uv rely on it.
    if (!(r.size.width > 0) || !(r.size.height > 0) || !r.size.isFinite()) return;
    const Texture* tex = quad.texture;
    if (!tex && quad.particle) {
        // A labelled box per particle would bury the scene; a particle without its image is a
        // square of its colour.
        const std::vector<Vertex> box = {{r.getMinX(), r.getMinY(), 0, 0},
                                         {r.getMaxX(), r.getMinY(), 0, 0},
                                         {r.getMaxX(), r.getMaxY(), 0, 0},
                                         {r.getMinX(), r.getMaxY(), 0, 0}};
        fan(nullptr, box, quad.transform, quad.color, quad.opacity);
        return;
    }
    if (!tex) {
        drawPlaceholder(quad, quad.missingName);
        return;
    }
    if (tex->path().empty()) {
        drawPlaceholder(quad, tex->key());
        return;
    }
    Image* img = image(tex->path(), grey_);
    if (!img) {
        drawPlaceholder(quad, tex->key());
        return;
    }
    const Rect& tr = quad.textureRect;
    if (quad.repeat &&
        (tr.getMinX() < 0 || tr.getMinY() < 0 || tr.getMaxX() > img->width || tr.getMaxY() > img->height)) {
        // When tiling is refused, the code below draws the same quad stretched.
        if (drawTiled(quad, img->width, img->height)) return;
    }
    SDL_Texture* texture = grey_ && img->grey ? img->grey : img->texture;
    const double W = img->width, H = img->height;
    double u0 = tr.getMinX() / W, u1 = tr.getMaxX() / W;
    // The texture rectangle is in image pixels with y down, so its smallest y is the top of the
    // picture.
    double vTop = tr.getMinY() / H, vBottom = tr.getMaxY() / H;
    // An empty texture rectangle means the whole image.
    if (tr.size.width <= 0 || tr.size.height <= 0) u0 = 0, u1 = 1, vTop = 0, vBottom = 1;
    // Swapping the ends mirrors the picture while the quad's corners stay in place, so a radial
    // sweep keeps its direction.
    if (quad.flippedX) std::swap(u0, u1);
    if (quad.flippedY) std::swap(vTop, vBottom);
    // Interpolates the texture coordinate for any point of the rectangle, which lets the radial
    // fan cut the picture instead of squeezing it. Node y is up, so the bottom edge takes vBottom:
    // with v from 0 to 1, a point a quarter of the way up gets 0.75.
    auto uv = [&](const Vec2& p) -> Vertex {
        const double fx = (p.x - r.getMinX()) / r.size.width;
        const double fy = (p.y - r.getMinY()) / r.size.height;
        return {p.x, p.y, u0 + (u1 - u0) * fx, vBottom + (vTop - vBottom) * fy};
    };
    std::vector<Vertex> vertices;
    // Values outside 0..100 and exactly 100 show the full quad; exactly 0 shows nothing.
    if (quad.radialPercentage < 0 || quad.radialPercentage >= 100) {
        vertices = {uv({r.getMinX(), r.getMinY()}), uv({r.getMaxX(), r.getMinY()}), uv({r.getMaxX(), r.getMaxY()}),
                    uv({r.getMinX(), r.getMaxY()})};
    } else {
        if (quad.radialPercentage <= 0) return;
        // A fan from the centre: the start at 12 o'clock, each corner inside the sweep, the end.
        const double sweep = quad.radialPercentage / 100.0 * 2 * std::numbers::pi;
        const double dir = quad.radialReverse ? -1 : 1;
        vertices.push_back(uv({r.getMidX(), r.getMidY()}));
        vertices.push_back(uv(edgePoint(r, 0)));
        const Vec2 corners[4] = {{r.getMaxX(), r.getMaxY()},
                                 {r.getMaxX(), r.getMinY()},
                                 {r.getMinX(), r.getMinY()},
                                 {r.getMinX(), r.getMaxY()}};
        std::vector<std::pair<double, Vec2>> passed;
        for (const Vec2& c : corners) {
            // The angle is measured from 12 o'clock in the direction of the sweep, which dir gives
            // by mirroring x. On a square at 25 percent the sweep is 90 degrees: the top right
            // corner at 45 is passed and the others, at 135, 225 and 315, are not. The fan is then
            // centre, top middle, that corner, right middle.
            double a = std::atan2((c.x - r.getMidX()) * dir, c.y - r.getMidY());
            if (a < 0) a += 2 * std::numbers::pi;
            if (a < sweep) passed.emplace_back(a, c);
        }
        // The corners are listed clockwise, but a reversed sweep meets the top left one first; out
        // of order the triangles would overlap.
        std::sort(passed.begin(), passed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [a, c] : passed) vertices.push_back(uv(c));
        vertices.push_back(uv(edgePoint(r, sweep * dir)));
    }
    fan(texture, vertices, quad.transform, quad.color, quad.opacity);
}

bool SdlRenderer::drawTiled(const DrawQuad& quad, int imageWidth, int imageHeight) {
    const Rect& tr = quad.textureRect;
    const Rect& r = quad.rect;
    const double W = imageWidth, H = imageHeight;
    if (!(W > 0) || !(H > 0) || !(tr.size.width > 0) || !(tr.size.height > 0)) return false;
    // The range of whole tiles that the texture rectangle touches. For an image 64 wide and x from
    // -32 to 96, the columns are -1, 0 and 1, and the loop cuts them to widths of 32, 64 and 32.
    const double col0 = std::floor(tr.getMinX() / W), col1 = std::ceil(tr.getMaxX() / W);
    const double row0 = std::floor(tr.getMinY() / H), row1 = std::ceil(tr.getMaxY() / H);
    if ((col1 - col0) * (row1 - row0) > kMaxTiles) {
        logOnce("tiles:" + quad.texture->key(),
                "[WARN] SdlRenderer: too many tiles, drawn stretched: " + quad.texture->key());
        return false;
    }
    // Each tile is a plain quad of the part of the image it shows. Texture y runs down, node y up;
    // a flip mirrors the tile's place and, through the tile's own flip, its image.
    DrawQuad tile = quad;
    // Ends the recursion: drawQuad() is called for each tile and must not tile it again.
    tile.repeat = false;
    for (double row = row0; row < row1; ++row) {
        const double ty0 = std::max(tr.getMinY(), row * H), ty1 = std::min(tr.getMaxY(), (row + 1) * H);
        if (ty1 <= ty0) continue;
        // Places the tile's share of the texture height into the quad, measured down from the top
        // edge because the two y axes run opposite ways.
        double y0 = r.getMaxY() - (ty1 - tr.getMinY()) / tr.size.height * r.size.height;
        double y1 = r.getMaxY() - (ty0 - tr.getMinY()) / tr.size.height * r.size.height;
        // Mirrors both edges about the quad's middle. That leaves y0 above y1, which the min and
        // abs below put right.
        if (quad.flippedY) y0 = r.getMinY() + r.getMaxY() - y0, y1 = r.getMinY() + r.getMaxY() - y1;
        for (double col = col0; col < col1; ++col) {
            const double tx0 = std::max(tr.getMinX(), col * W), tx1 = std::min(tr.getMaxX(), (col + 1) * W);
            if (tx1 <= tx0) continue;
            double x0 = r.getMinX() + (tx0 - tr.getMinX()) / tr.size.width * r.size.width;
            double x1 = r.getMinX() + (tx1 - tr.getMinX()) / tr.size.width * r.size.width;
            if (quad.flippedX) x0 = r.getMinX() + r.getMaxX() - x0, x1 = r.getMinX() + r.getMaxX() - x1;
            tile.rect = Rect(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
            // Moves the piece back into the first tile, so that it lies within the image: column
            // -1 starting at -32 becomes 32.
            tile.textureRect = Rect(tx0 - col * W, ty0 - row * H, tx1 - tx0, ty1 - ty0);
            drawQuad(tile);
        }
    }
    return true;
}

void SdlRenderer::drawPlaceholder(const DrawQuad& quad, const std::string& name) {
    const Rect& r = quad.rect;
    const std::vector<Vertex> box = {{r.getMinX(), r.getMinY(), 0, 0},
                                     {r.getMaxX(), r.getMinY(), 0, 0},
                                     {r.getMaxX(), r.getMaxY(), 0, 0},
                                     {r.getMinX(), r.getMaxY(), 0, 0}};
    // The box is a little more see-through than the quad itself: full opacity 255 becomes 200.
    fan(nullptr, box, quad.transform, {72, 72, 80}, static_cast<std::uint8_t>(quad.opacity * 200 / 255));
    // The outline, one line a side.
    SDL_FPoint outline[5];
    // The fifth point repeats the first, which closes the outline.
    for (int i = 0; i < 5; ++i) {
        const Vertex& v = box[static_cast<std::size_t>(i % 4)];
        const Vec2 p = letterbox_.toWindow(quad.transform.apply({v.x, v.y}));
        if (!p.isFinite()) return;
        outline[i] = {static_cast<float>(std::clamp(p.x, -1e7, 1e7)), static_cast<float>(std::clamp(p.y, -1e7, 1e7))};
    }
    // Lines do not pass through fan(), so the grey filter has to be applied here.
    const Color3B edge = filtered({220, 220, 220});
    SDL_SetRenderDrawColor(renderer_, edge.r, edge.g, edge.b, quad.opacity);
    SDL_RenderDrawLinesF(renderer_, outline, 5);
    if (!name.empty()) {
        // The label shrinks with a low box: at a height of 10 it is 8, and from 17.5 up it stays
        // at 14.
        const double size = std::min(kPlaceholderFontSize, r.size.height * 0.8);
        drawTextIn(baseName(name), size, r, quad.transform, {255, 255, 255}, quad.opacity, true);
    }
}

void SdlRenderer::drawTextIn(const std::string& text, double fontSize, const Rect& box,
                             const AffineTransform& transform, Color3B color, std::uint8_t opacity, bool centred) {
    if (clippedOut_ || opacity == 0 || text.empty() || !(fontSize > 0)) return;
    const double scale = pixelScale(transform);
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const double lineHeight = fontSize * Label::kLineHeightFactor;
    // The run is rasterised at its size on screen, so the texture is not enlarged and the glyphs
    // stay sharp. A font size of 20 at scale 1.5 uses 30 pixels, and a run 90 pixels wide is then
    // laid out 60 units wide.
    const int pixels = static_cast<int>(std::lround(std::min(fontSize * scale, double(kMaxFontPixels))));
    TextRun* run = fontOk_ && pixels > 0 ? textRun(text, pixels) : nullptr;
    if (!run) {
        if (fontOk_) return;  // a run the font cannot draw (all blanks): nothing to show
        // No font: a faint bar where the text goes keeps the layout readable.
        const double w = std::min(Label::measureWidth(text, fontSize), box.size.width);
        const double x = centred ? box.getMidX() - w / 2 : box.getMinX();
        const double y = box.getMinY() + (centred ? (box.size.height - fontSize) / 2 : (lineHeight - fontSize) / 2);
        fan(nullptr, {{x, y, 0, 0}, {x + w, y, 0, 0}, {x + w, y + fontSize, 0, 0}, {x, y + fontSize, 0, 0}}, transform,
            color, static_cast<std::uint8_t>(opacity / 4));
        return;
    }
    double w = run->width / scale;
    const double h = run->height / scale;
    // The layout's width wins over the real font's.
    if (w > box.size.width && box.size.width > 0) w = box.size.width;
    const double x = centred ? box.getMidX() - w / 2 : box.getMinX();
    const double y = centred ? box.getMidY() - h / 2 : box.getMinY() + (lineHeight - h) / 2;
    // The run's rows start at the top while node y points up, so the bottom vertices take v = 1.
    fan(run->texture, {{x, y, 0, 1}, {x + w, y, 1, 1}, {x + w, y + h, 1, 0}, {x, y + h, 0, 0}}, transform, color,
        opacity);
}

void SdlRenderer::drawText(const DrawText& text) {
    if (clippedOut_ || text.text.empty() || text.opacity == 0 || !(text.fontSize > 0)) return;
    // The font renderer has no stroke or halo of its own: both are the glyphs drawn again round
    // their place, in their colour, beneath the text.
    static constexpr double kRing[8][2] = {{1, 0},     {-1, 0},     {0, 1},      {0, -1},
                                           {0.7, 0.7}, {-0.7, 0.7}, {0.7, -0.7}, {-0.7, -0.7}};
    // Draws the text eight times round its place at the given distance. The copies overlap and add
    // up, so share thins each one: with full opacity and a share of 3, a copy gets 85.
    auto ring = [&](double radius, const Color4B& color, int share) {
        DrawText pass = text;
        pass.color = color.rgb();
        pass.opacity = static_cast<std::uint8_t>(text.opacity * color.a / 255 / share);
        for (const auto& d : kRing) {
            pass.origin = text.origin + Vec2(d[0] * radius, d[1] * radius);
            drawPlainText(pass);
        }
    };
    // The order is the layering: glow at the bottom, outline over it, the text last. The glow
    // radius grows with the font, 3 at size 24, and is at least 2.
    if (text.glow) ring(std::max(2.0, text.fontSize / 8), text.glowColor, 3);
    if (text.outlineSize > 0) ring(text.outlineSize, text.outlineColor, 1);
    drawPlainText(text);
}

void SdlRenderer::drawPlainText(const DrawText& text) {
    // A bitmap-font label names its .fnt file; a font name that is one counts too.
    const std::string& name = text.bmFontFile.empty() ? text.fontName : text.bmFontFile;
    // The length test comes first so that the offset for the comparison cannot go below zero. When
    // the bitmap font cannot be had, the system font draws the text below.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".fnt") == 0) {
        if (BitmapFont* bm = bitmapFont(name)) {
            drawBitmapText(*bm, text);
            return;
        }
    }
    // The box takes the width the layout estimated, so drawTextIn() can hold the real glyphs
    // within it.
    const double width = Label::measureWidth(text.text, text.fontSize);
    drawTextIn(text.text, text.fontSize, Rect(text.origin, Size(width, text.fontSize * Label::kLineHeightFactor)),
               text.transform, text.color, text.opacity, false);
}

void SdlRenderer::drawBitmapText(BitmapFont& font, const DrawText& text) {
    // Glyphs are scaled so that the font's line fills the label's line.
    const double k = text.fontSize * Label::kLineHeightFactor / font.lineHeight();
    const double top = text.origin.y + text.fontSize * Label::kLineHeightFactor;
    double pen = text.origin.x;
    for (char32_t cp : BitmapFont::decodeUtf8(text.text)) {
        const BitmapFont::Glyph* g = font.glyph(cp);
        // A character the font lacks is shown as a question mark; without that glyph either it is
        // skipped and takes no room.
        if (!g) g = font.glyph(U'?');
        if (!g) continue;
        Image* page = image(font.pages()[static_cast<std::size_t>(g->page)], grey_);
        if (page && g->width > 0 && g->height > 0) {
            SDL_Texture* texture = grey_ && page->grey ? page->grey : page->texture;
            const double W = page->width, H = page->height;
            const double x0 = pen + g->xoffset * k, x1 = x0 + g->width * k;
            // The font gives yoffset downwards from the top of the line, so it is subtracted from
            // top to get the glyph's upper edge.
            const double y1 = top - g->yoffset * k, y0 = y1 - g->height * k;
            const double u0 = g->x / W, u1 = (g->x + g->width) / W, v0 = g->y / H, v1 = (g->y + g->height) / H;
            fan(texture, {{x0, y0, u0, v1}, {x1, y0, u1, v1}, {x1, y1, u1, v0}, {x0, y1, u0, v0}}, text.transform,
                text.color, text.opacity);
        }
        // Outside the test above, so blanks, which have no picture, and glyphs whose page failed
        // to load still move the pen.
        pen += g->xadvance * k;
    }
}

void SdlRenderer::drawSolid(const DrawSolid& solid) {
    const Rect& r = solid.rect;
    // Rejects NaN as well as empty sizes; clipping, zero opacity and the grey filter are handled
    // in fan().
    if (!(r.size.width > 0) || !(r.size.height > 0)) return;
    fan(nullptr,
        {{r.getMinX(), r.getMinY(), 0, 0},
         {r.getMaxX(), r.getMinY(), 0, 0},
         {r.getMaxX(), r.getMaxY(), 0, 0},
         {r.getMinX(), r.getMaxY(), 0, 0}},
        solid.transform, solid.color, solid.opacity);
}

double SdlRenderer::measureText(const std::string& text, double fontSize) {
    if (text.empty() || !(fontSize > 0)) return 0;
    TTF_Font* f = font(static_cast<int>(std::lround(fontSize)));
    if (!f) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
    // Fonts open at whole sizes, so the measured width is scaled to the size asked for: 14.4 is
    // measured at 14, and 70 becomes 72. The divisor is clamped as font() clamps, so it is the
    // size really used and never zero.
    return w * fontSize / std::clamp(std::lround(fontSize), 1L, long(kMaxFontPixels));
}

}  // namespace platform
