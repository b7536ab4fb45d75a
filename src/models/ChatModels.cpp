/*
 * Turns the server's chat, bulletin and play-time pushes into events on the class store, and keeps
 * the count of world messages left for the day. load subscribes to the pushes, takes the count
 * from the current role and binds a tick that refills it at midnight; sendWorldMessage spends it.
 * All of this lives in one static State, which reset detaches and clears.
 */
#include "models/ChatModels.h"

#include <memory>

#include "lib/App.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "lib/Utils.h"
#include "models/ModelRequest.h"
#include "models/RoleModels.h"
#include "data/TableMetaHelper.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"

namespace qz {

namespace {

struct State {
    int times = 0;
    double midnight = 0;
    ModelRequest::Listener chat, bulletin, playTime;
    // Held weakly so this state does not keep the App alive; tick is the handle needed to unbind
    // from that same App.
    std::weak_ptr<App> app;
    Callback tick;
};

State& state() {
    static State s;
    return s;
}

constexpr auto number = &ModelRequest::number;

// Strings go in without quotes and null becomes empty, so the result can be placed straight into a
// displayed text.
std::string text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : logText(value);
}

void raise(std::string_view name, const Args& args = {}) {
    ChatModels::store()->trigger(name, args);
}

}  // namespace

StoreRef<ChatModels> ChatModels::setup() {
    auto ref = Model<ChatModels>::setup(kClassName, {});
    // destroyAll deals with the store, while the listeners, tick and count sit outside it and need
    // reset as well.
    StoreRegistry::registerStore(kClassName, [] {
        ChatModels::destroyAll();
        ChatModels::reset();
    });
    return ref;
}

// Listeners and tick are detached before the state is overwritten, since the assignment discards
// the handles needed for that. An App that is already gone needs no unbinding.
void ChatModels::reset() {
    State& s = state();
    ModelRequest::stop(s.chat);
    ModelRequest::stop(s.bulletin);
    ModelRequest::stop(s.playTime);
    if (auto app = s.app.lock(); app && s.tick) app->unbind("timingBeltRoll", s.tick);
    s = {};
}

int ChatModels::times() {
    return state().times;
}

std::string ChatModels::channelName(const Json& type) {
    static const char* const names[] = {"World", "Force", "Guild", "System", "Whisper", "Speaker"};
    // Only JSON integers count, so 1 gives "World" while 1.0, a string or null gives the empty
    // name, which onChat treats as unknown.
    if (!type.is_number_integer()) return "";
    const auto n = type.get<std::int64_t>();
    return n >= 1 && n <= 6 ? names[n - 1] : "";
}

// Placeholders count from 0: "{0} beat {1}" with "A" and "B" gives "A beat B". Anything that is no
// valid placeholder, such as "{}" or an index past the list, stays in the text as written.
std::string ChatModels::fillBulletin(std::string_view content, const Json& params) {
    std::string out;
    out.reserve(content.size());
    const std::size_t count = params.is_array() ? params.size() : 0;
    std::size_t i = 0;
    while (i < content.size()) {
        if (content[i] == '{') {
            std::size_t j = i + 1;
            std::size_t index = 0;
            // At most nine digits are read, which keeps index from overflowing; with a tenth the
            // next character is no "}" and the brace is copied as text.
            while (j < content.size() && j - i <= 9 && content[j] >= '0' && content[j] <= '9')
                index = index * 10 + static_cast<std::size_t>(content[j++] - '0');
            if (j > i + 1 && j < content.size() && content[j] == '}' && index < count) {
                // The inserted value is not scanned again, so braces inside a parameter stay
                // literal.
                out += text(params[index]);
                i = j + 1;
                continue;
            }
        }
        // Only one character is copied, so a placeholder right after a stray brace is still found:
        // "{{0}" gives "{" and the first parameter.
        out += content[i++];
    }
    return out;
}

void ChatModels::load() {
    State& s = state();
    const auto role = RoleModels::curRole();
    const double chatNum = role ? number(role->field("chatNum")) : 0;
    // No role, or a count that is not positive, leaves 0 messages.
    s.times = chatNum > 0 ? static_cast<int>(chatNum) : 0;

    ModelRequest::listen(s.chat, "CHAT.callFromServer100", [](BaseClass&, const Json& r) { onChat(r); });
    ModelRequest::listen(s.bulletin, "CHAT.callFromServer101", [](BaseClass&, const Json& r) { onBulletin(r); });
    ModelRequest::listen(s.playTime, "ROLE.callFromServer102", [](BaseClass&, const Json& r) { onPlayTime(r); });

    s.midnight = platform::LocalTime::nextMidnight(platform::wallClock().nowSeconds());
    // A repeated load would otherwise leave the earlier tick bound beside the new one. Both
    // handles are cleared first, so without a current App no stale pair remains.
    if (auto old = s.app.lock(); old && s.tick) old->unbind("timingBeltRoll", s.tick);
    s.tick = nullptr;
    s.app.reset();
    if (const auto app = App::current()) {
        s.app = app;
        s.tick = app->bind("timingBeltRoll", [] { onTick(); });
    }
    raise("refresh");
}

void ChatModels::onTick() {
    State& s = state();
    const double now = platform::wallClock().nowSeconds();
    // The first tick at or after midnight restores, also when the window right after it was missed.
    if (now < s.midnight) return;
    // Counted from now rather than from the passed midnight, so a gap of several days gives one
    // refill and not one per day.
    s.midnight = platform::LocalTime::nextMidnight(now);
    s.times = static_cast<int>(number(App::system_config().value(kDayMax, Json(0))));
    raise("sendingToWorldIsFree");
}

void ChatModels::onChat(const Json& r) {
    if (!r.is_object()) return;
    const std::string channel = channelName(r.value("type", Json()));
    if (channel.empty()) {
        printLog("CHAT", "message of unknown type dropped: %s", logText(r.value("type", Json())));
        return;
    }
    const Json avatar = r.value("avatar", Json());
    const auto role = RoleModels::curRole();
    // isMe tests for a role and for an id before comparing, because reading a missing key of a
    // const object is undefined. An avatar of 1 picks the first head image; any other value, or
    // none, picks the second.
    Json message = {{"text", r.value("messager", Json(""))},
                    {"name", r.value("name", Json(""))},
                    {"id", r.value("id", Json())},
                    {"level", r.value("level", Json())},
                    {"vipLv", r.value("user.vipLv", Json())},
                    {"sex", r.value("sex", Json())},
                    {"isMe", role && r.contains("id") && number(role->id()) == number(r["id"])},
                    {"icon_head", number(avatar) == 1 ? "head/head_nvzj" : "head/head_nzj"}};
    // The channel name forms the event, so type 1 raises "receivedWorldMsg".
    raise("received" + channel + "Msg", Args{std::any(message)});
}

void ChatModels::onBulletin(const Json& r) {
    const Json id = r.is_object() ? r.value("id", Json()) : Json();
    const auto row = TableMetaHelper::getRow("notice", id);
    if (!row) {
        printError("row not found in \"notice\":%s", logText(id));
        return;
    }
    const Json& content = (*row)["content"];
    if (!content.is_string()) {
        printError("notice %s: content is no text", logText(id));
        return;
    }
    // A push without params gets an empty list, and its placeholders then stay visible in the
    // text.
    const std::string filled = fillBulletin(content.get<std::string>(), r.value("params", Json::array()));
    raise("receivedBulletin", Args{std::any(filled), std::any(row->value("type", Json()))});
}

void ChatModels::onPlayTime(const Json& r) {
    const Json hours = r.is_object() ? r.value("hours", Json()) : Json();
    const double h = number(hours);
    // Only the 3 and 5 hour marks have a notice, rows 7001 and 7002; other values are ignored
    // silently.
    if (h != 3 && h != 5) return;
    const Json id = h == 3 ? 7001 : 7002;
    const auto row = TableMetaHelper::getRow("notice", id);
    if (!row) {
        printError("row not found in \"notice\":%s", logText(id));
        return;
    }
    raise("receivedBulletin", Args{std::any(text((*row)["content"])), std::any(row->value("type", Json()))});
}

void ChatModels::sendMessage(int type, const std::string& message, std::function<void(const Json& reply)> done) {
    ModelRequest::send("CHAT.sendMessage", {{"type", type}, {"message", message}},
                       [done = std::move(done)](const Json& error, const Json& reply) {
                           if (ModelRequest::failed(error)) return;
                           // done runs only after a successful reply, so callers can do their
                           // bookkeeping there without checking for errors.
                           if (done) done(reply);
                       });
}

void ChatModels::sendWorldMessage(const std::string& message) {
    sendMessage(1, message, [](const Json&) {
        State& s = state();
        // The count drops only once the server has accepted the message. Going from 2 to 1 raises
        // just "sentWorldMsg" with 1; going from 1 to 0 raises "sendingToWorldIsPaid" first. At 0
        // it stays 0 and the paid event is not repeated.
        if (s.times > 0 && --s.times == 0) raise("sendingToWorldIsPaid");
        raise("sentWorldMsg", Args{std::any(s.times)});
    });
}

void ChatModels::getWhisperHistoryWith(const Json& roleId) {
    ModelRequest::send("CHAT.getWhisperHistory", {{"roleId", roleId}}, [](const Json& error, const Json&) {
        if (ModelRequest::failed(error)) printLog("CHAT", "whisper history: %s", logText(error));
    });
}

}  // namespace qz
