/*
 * Turns the bytes of a particle file into a ParticleDescription, or throws SceneError with a
 * message that starts with the file name. Size and nesting are checked on the raw bytes, then the
 * JSON is parsed and each field is pulled through a Reader, which checks type and range and
 * remembers every key asked for. Once the last field is read, keys that were never asked for are
 * refused, so a new field has to be read before that final check.
 */
#include "platform/scene/ParticleDescription.h"

#include <cmath>
#include <set>

#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "platform/scene/SceneError.h"

namespace platform {

namespace {

// Holds references to the document and the file name, so both must outlive it.
class Reader {
public:
    Reader(const Json& doc, const std::string& file) : doc_(doc), file_(file) {}

    [[noreturn]] void refuse(const std::string& where, const std::string& what) const {
        throw SceneError(file_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    // The key is recorded before the lookup, so an absent optional field counts as known too.
    // Returns null only when the field is optional and absent.
    const Json* field(const char* key, bool required) {
        seen_.insert(key);
        const auto it = doc_.find(key);
        if (it == doc_.end()) {
            if (required) refuse("", std::string("missing \"") + key + "\"");
            return nullptr;
        }
        return &*it;
    }

    double number(const Json& v, const std::string& where, double low, double high) const {
        if (!v.is_number()) refuse(where, "not a number");
        const double x = v.get<double>();
        // NaN compares false against both bounds, so the range tests alone would let it through.
        if (!std::isfinite(x) || x < low || x > high) {
            refuse(where, "out of range (" + fmt(low) + " to " + fmt(high) + ")");
        }
        return x;
    }

    // The fallback is returned as it is, without a range check.
    double number(const char* key, double fallback, double low, double high, bool required = false) {
        const Json* v = field(key, required);
        return v ? number(*v, std::string("\"") + key + "\"", low, high) : fallback;
    }

    ParticleDescription::Colour colour(const char* key) {
        ParticleDescription::Colour c;
        const Json* v = field(key, false);
        if (!v) return c;
        const std::string where = std::string("\"") + key + "\"";
        if (!v->is_array() || v->size() != 4) refuse(where, "a list of four numbers 0..255 (red, green, blue, alpha)");
        c.r = number((*v)[0], where, 0, 255);
        c.g = number((*v)[1], where, 0, 255);
        c.b = number((*v)[2], where, 0, 255);
        c.a = number((*v)[3], where, 0, 255);
        return c;
    }

    Vec2 vector(const char* key) {
        const Json* v = field(key, false);
        if (!v) return {};
        const std::string where = std::string("\"") + key + "\"";
        if (!v->is_array() || v->size() != 2) refuse(where, "a list of two numbers (x, y)");
        const double m = ParticleDescription::kMaxMagnitude;
        return {number((*v)[0], where, -m, m), number((*v)[1], where, -m, m)};
    }

    // Meaningful only after every field has been asked for; called earlier, it would refuse valid
    // keys.
    void refuseUnknown() const {
        for (const auto& [key, value] : doc_.items()) {
            (void)value;
            if (!seen_.contains(key)) refuse("", "unknown field \"" + key + "\"");
        }
    }

private:
    static std::string fmt(double x) {
        std::string s = std::to_string(x);
        // Six decimals come in, so 100 arrives as "100.000000"; the zeros are stripped back to the
        // point, giving "100.", and then the point goes. The point keeps the zeros of the whole
        // part from being stripped.
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }

    const Json& doc_;
    const std::string& file_;
    std::set<std::string> seen_;
};

}  // namespace

ParticleDescription ParticleDescription::parse(std::string_view bytes, const std::string& file) {
    if (bytes.size() > kMaxBytes) throw SceneError(file + ": larger than " + std::to_string(kMaxBytes) + " bytes");
    if (JsonReader::tooDeepAt(bytes, kMaxNesting) != std::string_view::npos) {
        throw SceneError(file + ": nested deeper than " + std::to_string(kMaxNesting));
    }
    std::string error;
    const Json doc = JsonReader::parse(bytes, file, &error);
    if (doc.is_discarded()) {
        // The reader's text starts with the source; the file then leads as in every other fault.
        if (error.starts_with(file + " ")) error.erase(0, file.size() + 1);
        throw SceneError(file + ": " + error);
    }
    if (!doc.is_object())
        throw SceneError(file + ": not a JSON record (a particle file is a \"qz-particle\" document)");

    Reader in(doc, file);
    const Json* format = in.field("format", true);
    if (*format != kFormat) in.refuse("", "\"format\" is not \"qz-particle\"");
    if (*in.field("version", true) != kVersion) in.refuse("", "unsupported \"version\"");

    ParticleDescription d;
    const Json* texture = in.field("texture", true);
    if (!texture->is_string() || texture->get_ref<const std::string&>().empty()) {
        in.refuse("\"texture\"", "must name the particles' image");
    }
    // The image is named relative to the particle file: "fx/fire.json" with texture "fire.png"
    // gives "fx/fire.png". Without a slash in the file name the texture is used unchanged.
    const auto slash = file.find_last_of('/');
    d.texture = (slash == std::string::npos ? "" : file.substr(0, slash + 1)) + texture->get<std::string>();

    const Json* duration = in.field("duration", true);
    if (duration->is_string() && *duration == "forever") {
        d.duration = kForever;
    } else if (duration->is_string()) {
        in.refuse("\"duration\"", "seconds, or \"forever\"");
    } else {
        d.duration = in.number(*duration, "\"duration\"", 0, kMaxSeconds);
    }
    d.rate = in.number("rate", 0, 0, kMaxRate, true);
    // The cast drops any fraction, so 10.9 becomes 10.
    d.maxParticles = static_cast<std::size_t>(in.number("maxParticles", 0, 0, kMaxParticles, true));
    d.life = in.number("life", 0, 0, kMaxSeconds, true);
    d.lifeSpread = in.number("lifeSpread", 0, 0, kMaxSeconds);
    const double m = kMaxMagnitude;
    d.startSize = in.number("startSize", 0, 0, m);
    // Falls back to the start size, which must therefore be read first; without an end size the
    // particles keep one size.
    d.endSize = in.number("endSize", d.startSize, 0, m);
    d.startColour = in.colour("startColor");
    // Presence is tested first because colour() returns a default colour for an absent key, which
    // would hide the fallback to the start colour.
    d.endColour = in.field("endColor", false) ? in.colour("endColor") : d.startColour;
    d.speed = in.number("speed", 0, -m, m);
    d.speedSpread = in.number("speedSpread", 0, 0, m);
    d.angle = in.number("angle", 0, -m, m);
    d.angleSpread = in.number("angleSpread", 0, 0, m);
    d.gravity = in.vector("gravity");
    in.refuseUnknown();
    return d;
}

}  // namespace platform
