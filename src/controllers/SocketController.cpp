/*
 * Runs the session as a chain of states: login() fetches a ticket over HTTP, connect() opens the
 * socket with it, onConnected() sends the game login, and onLogin() either enters the game or
 * first re-enters the role the application already has. Requests share pending_, keyed by id;
 * until ready_ is set they also wait in held_, and becomeReady() sends those out in order. Replies
 * find their caller again through onReply() and forget(). Each login() and release() raises
 * attempt_, so late login replies are recognised and dropped. A closed connection leads back to
 * login() unless the account is in use elsewhere or the login was refused.
 */
#include "controllers/SocketController.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Log.h"
#include "lib/StoreOptions.h"
#include "lib/Utils.h"
#include "models/RoleModels.h"
#include "net/ServiceHelper.h"
#include "platform/Clock.h"
#include "platform/ErrorGuard.h"
#include "platform/HttpClient.h"
#include "platform/Md5.h"
#include "platform/UserDefault.h"
#include "sdk/UtilsPlayer.h"

namespace qz {

namespace {

// A missing hook costs only a log line and the caller goes on, so the state changes around a call
// must not depend on the hook having run.
template <class F>
void callHook(const F& hook, const char* what, auto&&... args) {
    if (hook) {
        hook(std::forward<decltype(args)>(args)...);
    } else {
        printLog("SOCKET", "%s is not available yet", what);
    }
}

// Null while there is no application, so callers test it. The pointer is used within one call and
// not kept.
App* currentApp() {
    return App::current().get();
}

// Null gives an empty text, so an option that was not set adds nothing to the token or the URL.
// Strings come out without JSON quotes.
std::string text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) return numberText(value.get<double>());
    return value.dump();
}

// `fcm` as a whole number: a number or a text of digits; anything else counts as 1 (no anti-addiction).
long long wholeNumber(const Json& value, long long fallback) {
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<long long>();
    // llround has no defined result for infinity or NaN, hence the finite test; 2.6 gives 3.
    if (value.is_number_float() && std::isfinite(value.get<double>())) return std::llround(value.get<double>());
    if (value.is_string()) {
        try {
            std::size_t used = 0;
            const long long n = std::stoll(value.get<std::string>(), &used);
            // stoll stops at the first character it cannot use: "12ab" gives 12 with used at 2 of
            // 4, so it falls back. A number too large throws and falls back as well.
            if (used == value.get<std::string>().size()) return n;
        } catch (const std::exception&) {
        }
    }
    return fallback;
}

// The code must be the number 1; a text "1" does not count as success, nor does a reply that is
// not an object.
bool succeeded(const Json& reply) {
    return reply.is_object() && reply.contains("message") && reply["message"] == 1;
}

// The code of a reply that did not succeed; null when it carries none.
Json codeOf(const Json& reply) {
    return reply.is_object() && reply.contains("message") ? reply["message"] : Json();
}

}  // namespace

SocketController::Hooks& SocketController::hooks() {
    // Kept for the life of the process, so the hooks survive the end of one session and serve the
    // next.
    static Hooks kept;
    return kept;
}

SocketController& SocketController::init(const Json& options) {
    if (SocketController* kept = getInstance()) {
        // New options are taken only between attempts, so a login under way does not mix two
        // servers. Nothing is started here: they take effect at the next login().
        if (!kept->logining_ && kept->state_ != State::InGame && kept->state_ != State::Ended) kept->retarget(options);
        return *kept;
    }
    return Singleton<SocketController>::init(options);
}

void SocketController::onInstanceChanged(SocketController* instance) {
    // Done before the null test, so the application's pointer is cleared too when the session
    // goes.
    if (App* current = currentApp()) current->socket = instance;
    if (!instance) return;
    // Each hook looks the session up when it runs, so none outlives the session it reached.
    AppHooks::shared().destroySocketController = [] { destroyInstance(); };
    UtilsPlayer::setSendOrign([](int serviceId, int eventId, const Json& arguments) {
        SocketController* session = getInstance();
        if (!session || !session->isConnected()) {
            printLog("SOCKET", "not connected: the developer command is dropped");
            return;
        }
        // The socket gets one array of three elements, in the order service, event, arguments.
        session->sendOrign(Json::array({serviceId, eventId, arguments}));
    });
}

SocketController::SocketController(const Json& options) : Controller(options) {
    if (!has("fcm")) set("fcm", 1);
    // The socket holds its own host and port, which is why retarget() has to pass them on again.
    socket_ = std::make_unique<GameSocket>(Json{{"host", field("host")}, {"port", field("port")}});
    // These listeners capture the bare object; release() stops listening before it releases the
    // socket.
    listenTo(*socket_, GameSocket::EVENT_CONNECTED, [this] { onConnected(); });
    listenTo(*socket_, GameSocket::EVENT_CONNECT_ERROR, [this] { onConnectError(); });
    listenTo(*socket_, GameSocket::EVENT_CLOSE, [this] { onConnectClose(); });
    listenTo(*socket_, GameSocket::EVENT_IDLE, [this] { onIdle(); });
}

SocketController::~SocketController() {
    if (!released()) release();
}

void SocketController::retarget(const Json& options) {
    if (!options.is_object()) return;
    // Options are merged: a name missing from the new ones keeps its old value. The HTTP fields
    // are read afresh at the next ticket request, while host and port must also reach the socket
    // below.
    for (const auto& [name, value] : options.items()) set(name, value);
    socket_->set("host", field("host"));
    socket_->set("port", field("port"));
}

std::string SocketController::makeToken(const std::string& uid, const std::string& partner, const std::string& time,
                                        const std::string& serverKey, const std::string& privateKey) {
    // The parts are joined without separators in this order, with the private key entering only as
    // its own digest. Changing the order or a part's text changes the token.
    return platform::md5Hex(uid + partner + time + serverKey + platform::md5Hex(privateKey));
}

// --- login ---------------------------------------------------------------------------------------

void SocketController::login() {
    // Repeated calls during an attempt do nothing, so whoever ends an attempt must lower logining_
    // before calling login() again.
    if (logining_ || released()) return;
    logining_ = true;
    ready_ = false;
    // Callbacks compare the number they captured with this one: after a step from 2 to 3, a reply
    // captured under 2 is dropped.
    ++attempt_;
    state_ = State::Ticket;
    loadSessionId();
}

void SocketController::loadSessionId() {
    beginStep();
    const std::string uid = text(field("user_identify"));
    const std::string partner = text(field("partner"));
    const std::string serverKey = text(field("serverKey"));
    char time[32];
    // Whole milliseconds without fraction or exponent: 1234.6 becomes "1235". The same text goes
    // into the token and the URL, so the two agree.
    std::snprintf(time, sizeof time, "%.0f", std::round(platform::wallClock().nowMs()));
    const std::string token = makeToken(uid, partner, time, serverKey, text(field("private_key")));
    using platform::HttpClient;
    // The token is made from the plain values and only the query is encoded; an "&" inside a uid
    // would otherwise start a new parameter.
    const std::string url =
        "http://" + text(field("host")) + ":" + text(field("httpPort")) +
        "/loginServlet?uid=" + HttpClient::urlEncode(uid) + "&time=" + HttpClient::urlEncode(time) +
        "&token=" + HttpClient::urlEncode(token) + "&serverKey=" + HttpClient::urlEncode(serverKey) +
        "&partner=" + HttpClient::urlEncode(partner) + "&fcm=" + std::to_string(wholeNumber(field("fcm"), 1));
    std::weak_ptr<bool> alive = alive_;
    const std::uint64_t attempt = attempt_;
    httpGetJson(url, [this, alive, attempt](bool error, const Json& reply) {
        // The order matters: attempt_ belongs to the session, so it may be read only once alive
        // shows that the session still exists.
        if (alive.expired() || attempt != attempt_) return;
        onTicket(error, reply);
    });
}

void SocketController::onTicket(bool error, const Json& reply) {
    // Every outcome below ends the ticket step, so its spinner share goes back first; connect()
    // raises a new one.
    endStep();
    if (error || !reply.is_object()) {
        logining_ = false;
        state_ = State::Created;
        showAlert();
        return;
    }
    // Here any message that is not null is a refusal, even 1, unlike in the socket replies that
    // succeeded() judges. Its text is shown as the server sent it.
    if (reply.contains("message") && !reply["message"].is_null()) {
        logining_ = false;
        state_ = State::Created;
        callHook(hooks().alert, "the alert dialog", text(reply["message"]));
        return;
    }
    const auto found = reply.find("sessionid");
    if (found == reply.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        // Neither a ticket nor a refusal: the server is not one we can talk to.
        printLog("SOCKET", "the ticket reply carries no sessionid");
        logining_ = false;
        state_ = State::Created;
        showAlert();
        return;
    }
    // Reached only with a ticket in hand, so servers that failed or refused are not remembered.
    rememberServer(text(field("serverKey")));
    sessionid_ = found->get<std::string>();
    // The socket needs the ticket before it connects; sessionid_ keeps it for the game login that
    // follows.
    socket_->setTicket(sessionid_);
    connect();
}

void SocketController::rememberServer(const std::string& serverKey) {
    if (!platform::UserDefault::hasShared()) return;
    auto& store = platform::UserDefault::shared();
    std::string joined;
    // The server moves to the end without a duplicate: "s1,s2,s3" with s2 becomes "s1,s3,s2", so
    // the latest one stands last. Empty pieces are dropped.
    for (const std::string& key : split(store.getStringForKey(kLoginedServers), ",")) {
        if (key.empty() || key == serverKey) continue;
        joined += key + ",";
    }
    store.setStringForKey(kLoginedServers, joined + serverKey);
}

void SocketController::connect() {
    log("connect server.");
    // Set before the socket starts, because onConnected() ignores the event in any other state.
    state_ = State::Connecting;
    ready_ = false;
    beginStep();
    socket_->connect();
}

void SocketController::onConnected() {
    if (state_ != State::Connecting) return;
    endStep();
    state_ = State::LoggingIn;
    log("login to server.");
    const std::uint64_t attempt = attempt_;
    beginStep();
    // The login goes by sendNoQueue, while ordinary requests wait for becomeReady().
    socket_->sendNoQueue("LOGIN.userLoginFromGameClient", {{"sessionId", sessionid_}},
                         [this, attempt](GameSocket&, const Json& reply) {
                             // A listener left from a connection that closed before its reply.
                             if (attempt != attempt_ || state_ != State::LoggingIn) return;
                             onLogin(reply);
                         });
}

void SocketController::onLogin(const Json& reply) {
    endStep();
    if (!succeeded(reply)) {
        // The attempt ends here, so that the player can try again (with another server, too).
        showMessage(codeOf(reply));
        logining_ = false;
        // Refused tells onConnectClose() not to log in again by itself; otherwise a refused login
        // and a closing server would chase each other.
        state_ = State::Refused;
        return;
    }
    App* current = currentApp();
    // Settled before the user_login listeners run, so a role that one of them logs in is not taken
    // for a re-entry.
    const bool again = current && current->hasLoginedRole();
    if (again) {
        beginStep();  // lowered by the re-entry reply
    } else if (current) {
        current->showLoading();  // the account's onLogin lowers it
    }
    Args args;
    args.emplace_back(reply);
    // A listener that throws is contained, and the login goes on.
    platform::guard("user_login", [&] { trigger(kUserLogin, args); });
    callHook(hooks().initMainController, "MainController");
    // From the first accepted login on, showAlert() offers a retry instead of a plain notice.
    ++login_count_;
    logining_ = false;
    if (!again) {
        state_ = State::InGame;
        becomeReady();
        return;
    }
    // logining_ is already down here but ready_ is not, so requests made meanwhile are held until
    // the role is back.
    state_ = State::ReEntering;
    const RecordPtr role = current->curRole();
    const Json roleId = role ? role->id() : Json();
    const std::uint64_t attempt = attempt_;
    socket_->sendNoQueue("ROLE.roleEnterGame", {{"roleId", roleId}}, [this, attempt](GameSocket&, const Json& r) {
        if (attempt != attempt_ || state_ != State::ReEntering) return;
        onReEnter(r);
    });
}

void SocketController::onReEnter(const Json& reply) {
    endStep();
    if (!succeeded(reply)) {
        // Without its role the session cannot go on: the attempt ends here, and whatever waited
        // for it fails now instead of holding the spinner for ever. The alert's retry logs in anew.
        showMessage(codeOf(reply));
        state_ = State::Refused;
        failPending(reply);
        if (!released()) showAlert();  // a caller may have ended the session
        return;
    }
    platform::guard("roleEnterGame", [&] {
        if (!RoleModels::hasLoginedRole()) return;
        Json fields = reply;
        // The reply code is no field of the role, so it is taken out of a copy before the rest is
        // loaded and saved.
        fields.erase("message");
        const auto role = RoleModels::curRole();
        if (!role) return;
        role->load(fields);
        role->save();
    });
    state_ = State::InGame;
    becomeReady();
}

void SocketController::becomeReady() {
    ready_ = true;
    // Moved to a local list so that a request made while these go out cannot disturb the loop.
    // Since ready_ is already set, such a request is handed over directly.
    std::deque<Held> waiting = std::move(held_);
    held_.clear();
    for (const Held& request : waiting) {
        // One request that cannot be encoded does not keep the others back.
        if (!platform::guard("socket send", [&] { handOver(request.service, request.args, request.id); }))
            forget(request.id);
    }
    // The request that was in flight when the connection went goes out again first.
    socket_->sendNext();
}

void SocketController::onConnectError() {
    log("onConnectError");
    endStep();
    logining_ = false;
    ready_ = false;
    // Nothing retries by itself after a failed connection. In this state init() accepts another
    // server.
    state_ = State::Created;
    showAlert();
}

void SocketController::onConnectClose() {
    log("onConnectClose");
    endStep();
    // Must be down before the login() at the end, which returns at once while it is set. Pending
    // and held requests are kept across the reconnection.
    logining_ = false;
    ready_ = false;
    // Asked before the dispatcher is ended in the next step, because the flag is the dispatcher's.
    const bool elsewhere = hooks().otherLogin && hooks().otherLogin();
    callHook(hooks().destroyMainController, "MainController");
    if (elsewhere) {
        state_ = State::Ended;
        return;
    }
    if (state_ == State::Refused) {
        // After a refusal the session rests here until login() is called from outside.
        state_ = State::Created;
        return;
    }
    login();
}

void SocketController::onIdle() {
    Args none;
    trigger(kIdle, none);
}

void SocketController::showAlert() {
    // Before any accepted login the alert carries an empty retry, so it offers none.
    if (login_count_ == 0) {
        callHook(hooks().netOffAlert, "the network alert", std::string(kNetAlert), std::function<void()>());
        return;
    }
    // The alert may stay open longer than the session, so its retry checks that the session still
    // exists.
    std::weak_ptr<bool> alive = alive_;
    callHook(hooks().netOffAlert, "the network alert", std::string(kNetAlertRetry),
             std::function<void()>([this, alive] {
                 if (!alive.expired()) login();
             }));
}

void SocketController::showMessage(const Json& code) {
    if (code.is_null()) {
        printLog("SOCKET", "a reply without message");
        return;
    }
    callHook(hooks().message, "the reply-code message (Tipsbox)", code);
}

// --- the request road ----------------------------------------------------------------------------

void SocketController::request(const std::string& service, const Json& args, Reply callback) {
    // No Pending is made on this path, so the callback is not called and the caller has to ask
    // again after the login.
    if (!isConnected()) {
        log("reconnect to server");
        login();
        return;
    }
    ServiceHelper::getMeta(service, socket_->schema());  // an unknown service fails here, not when held ones go out
    // Arguments that are not an object, such as null, go out as an empty object.
    Json wire = args.is_object() ? args : Json::object();
    const bool loading = !(wire.contains("no_loading") && storeopt::truthy(wire["no_loading"]));
    // The flag is meant for this method only: {"no_loading": true, "a": 1} goes out as {"a": 1}
    // and raises no spinner.
    wire.erase("no_loading");
    const std::uint64_t id = ++nextId_;
    Pending& pending = pending_[id];
    pending.callback = std::move(callback);
    if (loading) {
        if (App* current = currentApp()) {
            current->showLoading();
            // Marked only when the spinner was really raised, so forget() lowers exactly what this
            // request added.
            pending.raised = true;
        }
    }
    if (!ready_) {
        // Only the id links this entry to its callback, which stays in pending_.
        held_.push_back({service, std::move(wire), id});
        return;
    }
    try {
        handOver(service, wire, id);
    } catch (...) {
        // A request that fails to go out leaves no entry and no spinner behind, and the caller
        // gets the exception.
        forget(id);
        throw;
    }
}

void SocketController::handOver(const std::string& service, const Json& args, std::uint64_t id) {
    // The closure carries the id and not the callback, so a reply to a request that was failed
    // meanwhile finds nothing and is ignored.
    socket_->send(service, args, [this, id](GameSocket&, const Json& reply) { onReply(id, reply); });
}

void SocketController::onReply(std::uint64_t id, const Json& reply) {
    if (!pending_.contains(id)) return;  // failed already
    // Taken out first, so the spinner is settled and a second reply with this id is ignored while
    // listeners and callback run.
    const Reply callback = forget(id);
    // The callback gets false on success and otherwise the reply's code, which is null when the
    // reply carries none.
    Json error = false;
    if (!succeeded(reply)) {
        error = codeOf(reply);
        showMessage(error);
    }
    // The record is the socket's own decoded one (never a constant), lent to "Global" and taken
    // back before the callback: a copy of every reply would cost as much as decoding it.
    Json& lent = const_cast<Json&>(reply);
    Args args;
    args.emplace_back(std::move(lent));
    platform::guard("Global", [&] { trigger(kGlobal, args); });
    // The callback sees whatever the "Global" listeners changed in the reply. The first argument
    // must still be a Json here, or the cast throws.
    lent = std::move(std::any_cast<Json&>(args.front()));
    if (callback) platform::guard("socket callback", [&] { callback(error, lent); });
}

void SocketController::failPending(const Json& refusal) {
    // Both waiting lists are emptied before any callback runs. The callbacks are still in
    // pending_, so held requests fail to their callers as well.
    held_.clear();
    socket_->clearQueue();
    const Json error = codeOf(refusal);
    // Each share is given back before any caller runs, so every callback sees the count settled.
    std::vector<Reply> callbacks;
    while (!pending_.empty()) callbacks.push_back(forget(pending_.begin()->first));
    for (const Reply& callback : callbacks) {
        if (callback) platform::guard("socket callback", [&] { callback(error, refusal); });
    }
}

void SocketController::sendOrign(const Json& array) {
    // Goes straight to the socket: no pending entry, no spinner and no wait for ready_.
    socket_->sendOrign(array);
}

Callback SocketController::listenServiceEvent(const std::string& service, PushListener listener) {
    // The socket knows only this wrapper, so the returned Callback, and not the caller's listener,
    // is what stopListenServiceEvent() needs.
    return socket_->listenServiceEvent(service,
                                       [listener = std::move(listener)](GameSocket& client, const Json& record) {
                                           if (listener) listener(client, record);
                                       });
}

void SocketController::stopListenServiceEvent(const std::string& service, const Callback& listener) {
    socket_->stopListenServiceEvent(service, listener);
}

// --- spinner -------------------------------------------------------------------------------------

void SocketController::beginStep() {
    // A login step holds at most one share. The flag is set only when an application took the
    // share, so endStep() cannot lower one that was not raised.
    if (stepShown_) return;
    if (App* current = currentApp()) {
        current->showLoading();
        stepShown_ = true;
    }
}

void SocketController::endStep() {
    if (!stepShown_) return;
    stepShown_ = false;
    if (App* current = currentApp()) current->hideLoading();
}

SocketController::Reply SocketController::forget(std::uint64_t id) {
    const auto found = pending_.find(id);
    // An unknown id gives an empty callback, so forgetting twice does no harm.
    if (found == pending_.end()) return {};
    Pending pending = std::move(found->second);
    // Erased before the spinner is lowered, so the id already counts as answered if that call
    // leads back here.
    pending_.erase(found);
    if (pending.raised) {
        if (App* current = currentApp()) current->hideLoading();
    }
    return std::move(pending.callback);
}

void SocketController::release() {
    if (released()) return;
    *alive_ = false;
    // Closures hold only weak references, so this expires them all: the ticket reply and the
    // alert's retry do nothing afterwards.
    alive_.reset();
    ++attempt_;
    endStep();
    // Their callbacks are dropped unheard: the session is going away.
    while (!pending_.empty()) forget(pending_.begin()->first);
    held_.clear();
    if (socket_) {
        // Comes before the socket's release, so a close event raised by it cannot reach
        // onConnectClose() and start a new login.
        stopListening(*socket_);
        socket_->release();
    }
    logining_ = false;
    ready_ = false;
    sessionid_.clear();
    login_count_ = 0;
    state_ = State::Created;
    Controller::release();
}

}  // namespace qz
