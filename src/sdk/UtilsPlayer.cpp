/*
 * Stands in for the channel SDK on the desktop with fixed answers and empty operations, while a
 * few operations throw because they have no desktop meaning. The working part is buy(): it takes
 * the gold from the order, builds a command with goldCommand() and sends it through the function
 * set by setSendOrign(). Without a command or a sender it logs and sends nothing.
 */
#include "sdk/UtilsPlayer.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "lib/Config.h"
#include "lib/Log.h"

namespace qz {

namespace {

// Shared by all instances and empty until setSendOrign() is called, which buy() tests for.
UtilsPlayer::SendOrign& sendOrign() {
    static UtilsPlayer::SendOrign send;
    return send;
}

// Gives the amount as plain digits, with a minus sign for negative numbers: 100 and 100.0 both
// give "100", 99.5 gives nothing. The negated range test also turns away NaN, for which both
// comparisons are false.
std::optional<std::string> wholeNumberText(const Json& value) {
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The range first: casting a value outside it would be undefined.
        if (!(d > -9.0e15 && d < 9.0e15) || d != std::floor(d)) return std::nullopt;
        return std::to_string(static_cast<std::int64_t>(d));
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // Fifteen digits always fit a long long, so stoll() below cannot overflow. Signs and
        // blanks are refused, and leading zeros vanish: "007" gives "7".
        if (text.empty() || text.size() > 15) return std::nullopt;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
        }
        return std::to_string(std::stoll(text));
    }
    return std::nullopt;
}

// Being noreturn, it lets the methods that return Json end with this call.
[[noreturn]] void notOffered(const char* operation) {
    throw Error(std::string("Utils.") + operation + " is not offered on the desktop");
}

}  // namespace

void UtilsPlayer::setSendOrign(SendOrign send) {
    sendOrign() = std::move(send);
}

std::optional<std::string> UtilsPlayer::goldCommand(const Json& gold) {
    const std::string& command = config().DEV_GOLD_COMMAND;
    // "%b" is looked for first and "%d" only when it is absent. Just the first match is replaced,
    // and both placeholders are two characters long, hence at + 2 below: "add %d now" with 50
    // gives "add 50 now".
    std::size_t at = command.find("%b");
    if (at == std::string::npos) at = command.find("%d");
    const auto amount = wholeNumberText(gold);
    if (at == std::string::npos || !amount) return std::nullopt;
    return command.substr(0, at) + *amount + command.substr(at + 2);
}

void UtilsPlayer::setAccountStatusCallback(Callback) {}
void UtilsPlayer::login() {}

void UtilsPlayer::logout() {
    notOffered("logout");
}

Json UtilsPlayer::getUserToken() {
    return "";
}

Json UtilsPlayer::isSupportUserId() {
    notOffered("isSupportUserId");
}

Json UtilsPlayer::getUserId() {
    notOffered("getUserId");
}

Json UtilsPlayer::isLogined() {
    return true;
}

Json UtilsPlayer::isSupportUserCenter() {
    return false;
}

void UtilsPlayer::showUserCenter() {}

Json UtilsPlayer::isSupportAdultd() {
    return false;
}

void UtilsPlayer::antiAddiction(const Json&, Callback) {}

// True even though support is denied, while the phone variants answer false without support.
Json UtilsPlayer::isAdultd() {
    return true;
}

void UtilsPlayer::submitExtendData(const Json&) {}

Json UtilsPlayer::isSupportToolBar() {
    return nullptr;
}

void UtilsPlayer::createToolBar() {}
void UtilsPlayer::showFloatBar() {}
void UtilsPlayer::hideFloatBar() {}

void UtilsPlayer::buy(const Json& order, Callback) {
    // An order that is no object or has no gold becomes null, which goldCommand() refuses.
    const Json gold = order.is_object() && order.contains("gold") ? order.at("gold") : Json(nullptr);
    const auto command = goldCommand(gold);
    if (!command) {
        printLog("ERR",
                 "buy: no gold grant sent (no DEV_GOLD_COMMAND in this build, or the gold is not a whole number)");
        return;
    }
    if (!sendOrign()) {
        printLog("ERR", "buy: no session to send the gold grant through");
        return;
    }
    sendOrign()(kDevServiceId, kDevEventId, Json::array({1, *command}));
}

void UtilsPlayer::exit() {
    endApplication();
}

}  // namespace qz
