/*
 * Creates and holds the one channel bridge that fits the platform, and supplies helpers its
 * variants share. The bridge is made on the first shared() call and stays until reset(). Status
 * texts are split and their code converted strictly, so a malformed code becomes null and not a
 * partly read number.
 */
#include "sdk/Utils.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/ProcessExit.h"
#include "platform/scene/Director.h"
#include "sdk/UtilsAndroid.h"
#include "sdk/UtilsIOS.h"
#include "sdk/UtilsPlayer.h"

namespace qz {

namespace {

std::unique_ptr<Utils>& slot() {
    static std::unique_ptr<Utils> variant;
    return variant;
}

// A text of blanks only gives "". The cast to unsigned char is needed because isspace() is
// undefined for negative char values.
std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// A decimal number as text, whole numbers kept whole; null when the text is not one.
Json number(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return nullptr;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars accepts no leading plus sign, so it is skipped here: "+5" gives 5.
    if (*first == '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be used up: "5x" stops before the x and gives null. from_chars also
    // reads "inf" and "nan", which the finite check drops.
    if (error != std::errc() || end != last || !std::isfinite(value)) return nullptr;
    // Below 9.0e15 a double still holds whole numbers exactly, so "200" or "200.0" becomes the
    // integer 200, while "1.5" stays a double.
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) return static_cast<std::int64_t>(value);
    return value;
}

}  // namespace

Utils& Utils::shared() {
    if (!slot()) slot() = make(platform::platformKind());
    return *slot();
}

// References obtained from shared() dangle after this.
void Utils::reset() {
    slot().reset();
}

std::unique_ptr<Utils> Utils::make(platform::PlatformKind kind) {
    switch (kind) {
        case platform::PlatformKind::Android:
            return std::make_unique<UtilsAndroid>();
        case platform::PlatformKind::IPhone:
        case platform::PlatformKind::IPad:
            return std::make_unique<UtilsIOS>();
        default:
            return std::make_unique<UtilsPlayer>();
    }
}

Json Utils::parseStatusText(const Json& status) {
    if (!status.is_string()) {
        printLog("ERR", "channel SDK: status is not a text");
        return Json{{"code", nullptr}};
    }
    const auto pieces = split(status.get<std::string>(), "|");
    Json record = Json::object();
    record["code"] = pieces.empty() ? Json(nullptr) : number(pieces[0]);
    if (record["code"].is_null()) printLog("ERR", "channel SDK: status code is not a number");
    if (pieces.size() > 1) record["msg"] = pieces[1];
    return record;
}

// Calling an empty std::function would throw, so callers can invoke the result without testing it.
Utils::Callback Utils::orNothing(Callback callback) {
    if (callback) return callback;
    return [](const Json&) {};
}

void Utils::endApplication() {
    platform::Director::shared().end();
    platform::ProcessExit::exit(0);
}

}  // namespace qz
