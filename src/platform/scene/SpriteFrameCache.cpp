/*
 * Loads sprite sheets from JSON and hands out their frames by name. addSpriteFramesWithFile reads
 * the file, readSheet checks the document and builds the frames aside, and the map is touched only
 * when the whole sheet is good. Faults found on the way are thrown by refuse as a SheetFault,
 * which addSpriteFramesWithFile turns into a log line and a false result. The sheet's image goes
 * through TextureCache and is taken out again if this load brought it in and then failed.
 */
#include "platform/scene/SpriteFrameCache.h"

#include <cmath>
#include <set>
#include <vector>

#include "platform/Console.h"
#include "platform/FileUtils.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/TextureCache.h"

namespace platform {

namespace {

// A fault of a sheet, with the place in it.
struct SheetFault {
    // Empty for a fault of the sheet as a whole; the log then leaves the place out.
    std::string where;
    std::string what;
};

// SheetFault does not derive from std::exception, so handlers for library errors do not swallow
// it.
[[noreturn]] void refuse(const std::string& where, const std::string& what) {
    throw SheetFault{where, what};
}

// Returns exactly count numbers, or an empty list when an optional key is absent. Callers can
// therefore index a required list without checking its size.
std::vector<double> sheetNumbers(const Json& frame, const char* key, std::size_t count, const std::string& where,
                                 bool required) {
    const auto it = frame.find(key);
    if (it == frame.end()) {
        if (required) refuse(where, std::string("missing \"") + key + "\"");
        return {};
    }
    if (!it->is_array() || it->size() != count) {
        refuse(where, std::string("\"") + key + "\" is a list of " + std::to_string(count) + " numbers");
    }
    std::vector<double> out;
    for (const Json& v : *it) {
        // The type test comes first because reading a text or list as a double would throw.
        // Magnitudes up to and including 1e6 pass.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || std::abs(v.get<double>()) > 1e6) {
            refuse(where, std::string("\"") + key + "\" holds a number that is not finite or out of range");
        }
        out.push_back(v.get<double>());
    }
    return out;
}

// The frames of a sheet, none of them added yet.
std::vector<std::pair<std::string, SpriteFramePtr>> readSheet(const std::string& bytes, const std::string& folder,
                                                              TexturePtr& texture, bool& imageWasCached) {
    // Size and nesting are bounded before parsing, so the parser does not run on a document beyond
    // either limit.
    if (bytes.size() > SpriteFrameCache::kMaxSheetBytes) refuse("", "larger than the bound");
    if (JsonReader::tooDeepAt(bytes, SpriteFrameCache::kMaxSheetNesting) != std::string_view::npos)
        refuse("", "nested too deeply");
    Json doc;
    try {
        doc = Json::parse(bytes);
    } catch (const Json::exception& e) {
        refuse("", std::string("not JSON (a sheet is a \"qz-sheet\" document): ") + e.what());
    }
    if (!doc.is_object()) refuse("", "not a JSON record (a sheet is a \"qz-sheet\" document)");
    // A missing key yields a null value, which differs from the expected one and is refused like a
    // wrong one. The lookup needs an object, hence the test above.
    if (doc.value("format", Json()) != SpriteFrameCache::kSheetFormat) refuse("", "\"format\" is not \"qz-sheet\"");
    if (doc.value("version", Json()) != SpriteFrameCache::kSheetVersion) refuse("", "unsupported \"version\"");
    // Unknown fields are refused so that a misspelled optional key is reported instead of silently
    // ignored.
    for (const auto& [key, value] : doc.items()) {
        (void)value;
        if (key != "format" && key != "version" && key != "image" && key != "frames") {
            refuse("", "unknown field \"" + key + "\"");
        }
    }
    const auto image = doc.find("image");
    if (image == doc.end() || !image->is_string() || image->get_ref<const std::string&>().empty()) {
        refuse("", "\"image\" must name the sheet's image");
    }
    // The image name is relative to the sheet: "ui/icons.json" naming "icons.png" loads
    // "ui/icons.png".
    const std::string imageFile = folder + image->get<std::string>();
    // This must be asked before addImage, which may add the key itself. Both results go out
    // through references, so the caller can undo the load even if a later check throws.
    imageWasCached = TextureCache::shared().hasKey(imageFile);
    texture = TextureCache::shared().addImage(imageFile);
    if (!texture) refuse("image", "image \"" + imageFile + "\" cannot be loaded");
    const auto frames = doc.find("frames");
    if (frames == doc.end() || !frames->is_array()) refuse("", "\"frames\" must be a list");
    if (frames->size() > SpriteFrameCache::kMaxSheetFrames) refuse("frames", "more frames than the bound");

    const Size box = texture->getContentSize();
    std::vector<std::pair<std::string, SpriteFramePtr>> out;
    std::set<std::string> names;
    for (std::size_t i = 0; i < frames->size(); ++i) {
        // The place starts as frames[3], for example, and gains the frame's name once that is
        // known to be valid, so later faults show both.
        std::string where = "frames[" + std::to_string(i) + "]";
        const Json& f = (*frames)[i];
        if (!f.is_object()) refuse(where, "expected a record");
        const auto name = f.find("name");
        if (name == f.end() || !name->is_string() || name->get_ref<const std::string&>().empty() ||
            name->get_ref<const std::string&>().size() > SpriteFrameCache::kMaxFrameNameLength) {
            refuse(where, "\"name\" must be a text that is not empty and within the bound");
        }
        where += " \"" + name->get<std::string>() + "\"";
        for (const auto& [key, value] : f.items()) {
            (void)value;
            if (key != "name" && key != "rect" && key != "originalSize" && key != "offset") {
                refuse(where, "unknown field \"" + key + "\"");
            }
        }
        // The set covers this sheet alone; a name already in the cache from elsewhere is not a
        // duplicate.
        if (!names.insert(name->get<std::string>()).second) refuse(where, "duplicate frame name");
        const auto r = sheetNumbers(f, "rect", 4, where, true);
        const Rect rect(r[0], r[1], r[2], r[3]);
        // Repeats the bounds test of SpriteFrame::create so that a fault carries its place; the
        // SceneError thrown there would not be caught as a SheetFault. In an image 100 wide, x 90
        // with width 20 ends at 110 and is refused.
        if (r[2] < 0 || r[3] < 0 || r[0] < 0 || r[1] < 0 || r[0] + r[2] > box.width || r[1] + r[3] > box.height) {
            refuse(where, "rect lies outside the image (" + std::to_string(texture->getPixelsWide()) + " by " +
                              std::to_string(texture->getPixelsHigh()) + ")");
        }
        const auto o = sheetNumbers(f, "originalSize", 2, where, false);
        // Without an original size the frame counts as untrimmed and takes the size of its
        // rectangle.
        const Size original = o.empty() ? rect.size : Size(o[0], o[1]);
        if (original.width < 0 || original.height < 0) refuse(where, "\"originalSize\" is not negative");
        const auto off = sheetNumbers(f, "offset", 2, where, false);
        const Vec2 offset = off.empty() ? Vec2(0, 0) : Vec2(off[0], off[1]);
        out.emplace_back(name->get<std::string>(), SpriteFrame::create(texture, rect, false, offset, original));
    }
    return out;
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::shared() {
    // Built on the first call and shared by later ones.
    static SpriteFrameCache cache;
    return cache;
}

void SpriteFrameCache::addSpriteFrame(const SpriteFramePtr& frame, const std::string& name) {
    if (!frame || name.empty()) throw SceneError("addSpriteFrame: a frame and a name are required");
    // An existing name is overwritten; sprites showing the old frame hold their own pointer to it.
    frames_[name] = frame;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheetFile) {
    auto& textures = TextureCache::shared();
    const auto slash = sheetFile.find_last_of('/');
    // The slash is kept so the image name can be appended directly. A sheet name without one gives
    // an empty folder.
    const std::string folder = slash == std::string::npos ? "" : sheetFile.substr(0, slash + 1);
    TexturePtr texture;
    bool imageWasCached = false;
    try {
        FileUtils& files = FileUtils::shared();
        const std::string path = files.fullPathForFilename(sheetFile);
        if (path.empty()) refuse("", "no such file");
        std::string bytes;
        try {
            bytes = files.getStringFromFile(path);
        } catch (const std::exception& e) {
            // Rethrown as a SheetFault so that a read error ends in the same log line and false
            // result.
            refuse("", std::string("cannot be read: ") + e.what());
        }
        const auto frames = readSheet(bytes, folder, texture, imageWasCached);
        // Reached only after the whole sheet was accepted, so a bad frame late in the list leaves
        // the cache as it was. Names already present are replaced.
        for (const auto& [name, frame] : frames) frames_[name] = frame;
        return true;
    } catch (const SheetFault& fault) {
        // An image that was cached before this call stays, as others may rely on it. The texture
        // is null when the fault came before the image was loaded.
        if (texture && !imageWasCached) textures.removeTextureForKey(texture->key());
        Console::shared().print("[ERR] SpriteFrameCache: " + sheetFile + ": " +
                                (fault.where.empty() ? "" : fault.where + ": ") + fault.what);
        return false;
    }
}

SpriteFramePtr SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // Uses find because indexing the map would insert an empty entry for an unknown name.
    const auto found = frames_.find(name);
    return found == frames_.end() ? nullptr : found->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // A count of 1 means the map is the sole owner. A sprite showing the frame as it was set holds
    // a second reference and keeps the entry.
    std::erase_if(frames_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

void SpriteFrameCache::removeSpriteFrames() {
    // Sprites keep their own pointers to frames and textures, so they go on drawing; only lookup
    // by name ends.
    frames_.clear();
}

}  // namespace platform
