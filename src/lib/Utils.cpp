/*
 * Shared helpers for log dumps, number and date texts, random draws, record merging, string
 * cutting and JSON over HTTP. They mostly stand alone; dir is the exception, flattening a value
 * through the mutually recursive dirEntry and dirMembers and printing once all lines are
 * collected. The one lasting state is the random generator, which randomEngine hands out by
 * reference and random_in draws from. Several helpers throw Error on bad input, while httpGetJson
 * reports failure through the error flag of its callback.
 */
#include "lib/Utils.h"

#include <cstdio>
#include <ctime>
#include <random>
#include <regex>

#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"

namespace qz {

namespace {

double number(const Json& value, const char* what) {
    if (!value.is_number()) throw Error(std::string(what) + ": not a number: " + value.dump());
    return value.get<double>();
}

// Up to two decimals and no trailing zeros: 12.5 -> "12.5%", 1000 -> "1000%".
std::string percentText(double percent) {
    if (!std::isfinite(percent)) return numberText(percent) + "%";
    // The largest double has 309 digits before the point, so 512 bytes hold any finite value with
    // its sign and two decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.2f", percent);
    std::string text = buffer;
    // The dot stops the stripping, so the zeros of a whole number survive: "1000.00" becomes
    // "1000." and then "1000".
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A tiny negative rounds to "-0.00" and is stripped to "-0"; the sign is dropped so that
    // -0.001 reads "0%".
    if (text == "-0") text = "0";
    return text + "%";
}

// Declared ahead because dirEntry and dirMembers call each other.
void dirMembers(const Json& record, int level, std::vector<std::string>& lines);

std::string dirValue(const Json& value) {
    // Quotes tell the text "1" from the number 1 in the dump.
    if (value.is_string()) return "\"" + value.get<std::string>() + "\"";
    return logText(value);
}

// Appends one value at the given depth: a scalar or an empty record takes one line, anything else
// an opening line, its members one level deeper and a closing brace. Arrays and objects share this
// form, array members being keyed "[0]", "[1]" and so on.
void dirEntry(const std::string& key, const Json& value, int level, std::vector<std::string>& lines) {
    std::string indent;
    for (int i = 0; i < level; ++i) indent += "|  ";
    const bool record = value.is_object() || value.is_array();
    if (!record) {
        lines.push_back(indent + key + " = " + dirValue(value));
    } else if (value.empty()) {
        lines.push_back(indent + key + " = {}");
    } else {
        lines.push_back(indent + key + " = {");
        dirMembers(value, level + 1, lines);
        lines.push_back(indent + "}");
    }
}

void dirMembers(const Json& record, int level, std::vector<std::string>& lines) {
    if (record.is_array()) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            dirEntry("[" + std::to_string(i) + "]", record[i], level, lines);
        }
    } else {
        for (const auto& [key, value] : record.items()) dirEntry(key, value, level, lines);
    }
}

}  // namespace

void dir(const Json& value, const std::string& label) {
    std::vector<std::string> lines;
    dirEntry(label, value, 0, lines);
    for (const auto& line : lines) printLine(line);
}

Json numberFmt(const Json& value) {
    const double down = std::floor(number(value, "numberFmt"));
    // The bounds lie just inside the 64-bit range (about 9.22e18), because converting a double
    // beyond it is undefined. NaN fails both comparisons and, like larger values, stays a double.
    // A value of -2.5 gives the integer -3.
    if (down >= -9.2e18 && down <= 9.2e18) return static_cast<std::int64_t>(down);
    return down;
}

Json numberFmt(const Json& value, std::string_view kind) {
    if (kind == "%") {
        double fraction = 0;
        if (value.is_object()) {
            const Json bare = value.contains("value") ? value["value"] : Json();
            const Json type = value.contains("type") ? value["type"] : Json();
            // An entry with a missing or non-numeric part returns its bare value, or null if it
            // has none, and does not throw.
            if (!bare.is_number() || !type.is_number()) return bare;
            const double v = bare.get<double>();
            const double t = type.get<double>();
            // Type 2 is a fraction whatever its size, type 1 only strictly between 0 and 1: {type
            // 1, value 0.125} gives "12.5%", while {type 1, value 30} gives back 30.
            if (!(t == 2 || (t == 1 && v > 0 && v < 1))) return bare;
            fraction = v;
        } else {
            fraction = number(value, "numberFmt");
        }
        return percentText(fraction * 100);
    }
    if (kind == "/") {
        const double ms = number(value, "numberFmt");
        // The limit keeps the conversion to time_t in range; NaN and infinity are caught first.
        if (!std::isfinite(ms) || std::fabs(ms) > 1e17) throw Error("numberFmt: date out of range: " + value.dump());
        // Rounding down rather than towards zero puts -1 ms in the second before the epoch, not in
        // second 0.
        const std::time_t seconds = static_cast<std::time_t>(std::floor(ms / 1000.0));
        std::tm local{};
        if (!localtime_r(&seconds, &local)) throw Error("numberFmt: date out of range: " + value.dump());
        char buffer[64];
        const std::size_t size = std::strftime(buffer, sizeof buffer, "%Y/%m/%d", &local);
        return std::string(buffer, size);
    }
    return Json();
}

// NaN, infinity and negative input all count as 0. The cap at 9e15 keeps the conversion to an
// integer in range. For example, 3725 gives 3600 + 2 * 60 + 5, so "01:02:05".
std::string formatDate(double seconds) {
    // A countdown that ran past its end shows zero, not a negative time.
    const long long total =
        std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(std::min(seconds, 9e15))) : 0;
    return qz::format("%.2d:%.2d:%.2d", total / 3600, total % 3600 / 60, total % 60);
}

// The divisor is a millionth larger than b, so a multiple of b does not wrap yet. With b = 5, a =
// 5 gives floor(5 / 5.000001) = 0 and stays 5; a = 6 leaves 0.999999, which the ceiling lifts to
// 1.
double lmod(double a, double b) {
    const double m = b + 0.000001;
    return std::ceil(a - std::floor(a / m) * m);
}

std::mt19937_64& randomEngine() {
    // Built and seeded on the first call; reseeding it through the returned reference changes what
    // random_in draws next.
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

double random_in(double a, double b) {
    // Drawing from the unit range and scaling lets a be greater than b, which the distribution
    // itself does not allow as bounds.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    return a + unit(randomEngine()) * (b - a);
}

std::function<double()> auto_increment(double start, double step) {
    // The count lives inside the closure, so a copy of the returned function goes on counting on
    // its own.
    return [value = start, step]() mutable {
        value += step;
        return value;
    };
}

// The merge is shallow: a nested record replaces the target's whole field, and a null in the
// source overwrites too. A null target first becomes an empty record; a source that is no record
// changes nothing.
Json& apply(Json& target, const Json& source) {
    if (!source.is_object()) return target;
    if (target.is_null()) target = Json::object();
    if (!target.is_object()) throw Error("apply: the target is not a record");
    for (const auto& [key, value] : source.items()) target[key] = value;
    return target;
}

Module& apply(Module& target, const Json& source) {
    if (!source.is_object()) return target;
    for (const auto& [key, value] : source.items()) target.set(key, value);
    return target;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    // An empty separator would match at pos again and again, and the loop would never end.
    if (separator.empty()) throw Error("split: empty separator");
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = text.find(separator, pos);
        if (at == std::string_view::npos) break;
        pieces.emplace_back(text.substr(pos, at - pos));
        pos = at + separator.size();
    }
    // For "a,,b," the loop yields "a", "" and "b" and leaves pos at the end of the text, so no
    // fourth piece is added.
    if (pos < text.size()) pieces.emplace_back(text.substr(pos));
    return pieces;
}

std::string replaceStr(const std::string& text, const std::string& pattern, const std::string& replacement) {
    std::regex compiled;
    try {
        compiled = std::regex(pattern);
    } catch (const std::regex_error& e) {
        throw Error("replaceStr: bad pattern \"" + pattern + "\": " + e.what());
    }
    // The replacement is taken as it stands ("$1" is not special).
    std::string out;
    // Marks the end of the previous match; the text between it and the next match is copied
    // unchanged. Replacing "[0-9]+" by "#" in "a1b22" copies "a", adds "#", copies "b" and adds
    // "#".
    auto last = text.cbegin();
    for (auto it = std::sregex_iterator(text.cbegin(), text.cend(), compiled); it != std::sregex_iterator(); ++it) {
        out.append(last, (*it)[0].first);
        out += replacement;
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

// Looks at the last dot alone: "img/a.png" gives "img/a", while "a.b/c" stays whole because a
// slash follows the dot, and "a." stays because nothing does.
std::string removesuffix(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size()) return path;
    for (std::size_t i = dot + 1; i < path.size(); ++i) {
        const char c = path[i];
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return path;
    }
    return path.substr(0, dot);
}

std::string imgFullpath(const std::string& name) {
    std::string path = name + ".png";
    if (!platform::FileUtils::shared().isFileExist(path)) throw Error("image not exist:" + path);
    return path;
}

void httpGetJson(const std::string& url, HttpJsonCallback callback) {
    // The query may carry a login token: only the address before it is logged.
    const std::string address = url.substr(0, url.find_first_of("?#"));
    printLog("HTTP", "GET %s", address);
    platform::HttpClient::shared().get(url, 10,
                                       [address, callback = std::move(callback)](const platform::HttpResponse& reply) {
                                           // Calling an empty std::function would throw, so a
                                           // request without a callback ends here, before its
                                           // reply is parsed.
                                           if (!callback) return;
                                           if (reply.status != 200) {
                                               callback(true, Json());
                                               return;
                                           }
                                           std::string why;
                                           Json document = platform::JsonReader::parse(reply.body, address, &why);
                                           if (document.is_discarded()) {
                                               printLog("HTTP", "GET %s: the reply is refused: %s", address, why);
                                               callback(true, Json());
                                               return;
                                           }
                                           callback(false, document);
                                       });
}

}  // namespace qz
