/*
 * Keeps the account record and takes it from the server list to a logged-in session.
 * loadServerList puts the reply into G_serverInfo, setUserIdentify copies the servers from there
 * into the record, and loginToServer picks one by key and starts the session, whose reply reaches
 * onLogin. The steps have to run in that order, since each reads what the previous one left. setup
 * also installs hooks through which other code reaches the account.
 */
#include "models/UserModels.h"

#include <utility>

#include "controllers/SocketController.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/ErrorReport.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "sdk/ClientInfo.h"
#include "sdk/Utils.h"
#include "update/UpdateUtil.h"

namespace qz {

namespace {

// The module value: the record made at setup, kept for the life of the process.
std::shared_ptr<UserModels>& kept() {
    static std::shared_ptr<UserModels> record;
    return record;
}

}  // namespace

// The hooks ask user() each time they run instead of holding this record, so they follow a later
// setup and find no account after unload.
UserModels::Ptr UserModels::setup() {
    setup(kClassName, std::vector<std::string>(kAttributes.begin(), kAttributes.end()));
    const Ptr record = cast(create(Json::object()));
    kept() = record;
    auto& hooks = AppHooks::shared();
    hooks.user = [] { return RecordPtr(user()); };
    hooks.loadServerList = [](std::function<void(bool ok)> done) {
        const Ptr account = user();
        if (!account) {
            if (done) done(false);
            return;
        }
        // The account takes the list only with its id (setUserIdentify); an answer is what counts here.
        account->loadServerList([done = std::move(done)](bool error, const Json&) {
            if (done) done(!error);
        });
    };
    ErrorReport::setAccountHook([] {
        const Ptr account = user();
        if (!account) return ReportAccount{};
        // Strings pass unchanged, null becomes empty text, and other values are written as JSON,
        // so the number 12 gives "12".
        const auto text = [&account](const char* name) {
            const Json& value = account->field(name);
            if (value.is_string()) return value.get<std::string>();
            return value.is_null() ? std::string() : value.dump();
        };
        return ReportAccount{text("server_key"), text("user_identify")};
    });
    return record;
}

// The hooks stay installed; from here on they answer as if there were no account.
void UserModels::unload() {
    kept().reset();
}

// Prefers the stored counterpart of the kept record and falls back to the kept one while none is
// stored. Null before setup and after unload.
UserModels::Ptr UserModels::user() {
    const Ptr& record = kept();
    if (!record) return nullptr;
    const Ptr stored = cast(record->exists());
    return stored ? stored : record;
}

// Sets `fcm` to 1 as a starting value, which localFcm may replace. Without a usable list in
// G_serverInfo the record gets an empty array, and loginToServer will then find no server.
void UserModels::setUserIdentify(const Json& uid) {
    set("user_identify", uid);
    set("fcm", 1);
    const Json& info = G_serverInfo();
    const auto servers = info.is_object() ? info.find("servers") : info.end();
    set("serverList", info.is_object() && servers != info.end() && servers->is_array() ? *servers : Json::array());
    save();
}

void UserModels::localFcm(Done callback) {
    Utils& sdk = Utils::shared();
    if (!Utils::truthy(sdk.isSupportAdultd())) {
        set("fcm", 1);
        save();
        if (callback) callback();
        return;
    }
    const Ptr self = cast(shared_from_this());
    sdk.antiAddiction({{"sdk_uid", field("user_identify")}},
                      [self, callback = std::move(callback)](const Json& answer) {
                          // An answer without a code counts as 1, the same value used when the SDK
                          // does not support the check.
                          self->set("fcm", answer.is_object() && answer.contains("code") ? answer["code"] : Json(1));
                          self->save();
                          if (callback) callback();
                      });
}

void UserModels::loadServerList(ServerListDone callback) {
    const ClientInfo& info = ClientInfo::shared();
    const std::string url = info.updateServer() + UpdateUtil::serverListPath(config().G_VERSION, info.channelName());
    httpGetJson(url, [callback = std::move(callback)](bool error, const Json& reply) {
        // An error clears the earlier list too, so a later setUserIdentify cannot pick up an
        // outdated one.
        G_serverInfo() = error ? Json() : reply;
        const Json* servers = reply.is_object() && reply.contains("servers") ? &reply["servers"] : nullptr;
        if (error) {
            printLog("USER", "the server list did not arrive");
        } else {
            printLog("USER", "server list: %d servers", servers && servers->is_array() ? servers->size() : 0);
        }
        if (callback) callback(error, reply);
    });
}

void UserModels::loginToServer(const std::string& serverKey) {
    const Json& list = field("serverList");
    if (!list.is_array()) throw Error("loginToServer: the account has no server list");
    std::size_t position = 0;
    const Json* entry = nullptr;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& candidate = list[i];
        if (candidate.is_object() && candidate.contains("serverKey") && candidate["serverKey"] == serverKey) {
            entry = &candidate;
            // Positions count from 1 because the number is shown in the name: the third server,
            // named "X", becomes "03区    X".
            position = i + 1;
            break;
        }
    }
    if (!entry) throw Error("loginToServer: no server with the key " + serverKey);
    // `entry` points into the record's own list; the copy keeps the values independent of the set
    // calls that follow.
    const Json server = *entry;
    const auto value = [&server](const char* name) { return server.contains(name) ? server[name] : Json(); };
    set("server_domain", value("domain"));
    set("server_port", value("port"));
    set("server_httpPort", value("httpPort"));
    set("server_id", value("serverId"));
    set("server_key", value("serverKey"));
    const Json& name = server.contains("name") ? server["name"] : Json("");
    set("server_name", format("%02d区    %s", static_cast<long long>(position), name));
    save();

    const ClientInfo& info = ClientInfo::shared();
    SocketController& session = SocketController::init({{"private_key", info.private_key()},
                                                        {"partner", info.channelName()},
                                                        {"host", value("domain")},
                                                        {"port", value("port")},
                                                        {"httpPort", value("httpPort")},
                                                        {"serverKey", value("serverKey")},
                                                        {"fcm", field("fcm")},
                                                        {"user_identify", field("user_identify")}});
    // Removes the handlers of an earlier attempt, so one login reply does not run onLogin twice.
    // The new handler is bound before login() so that the reply finds it in place.
    session.unbind(SocketController::kUserLogin);
    const Ptr self = cast(shared_from_this());
    session.one(SocketController::kUserLogin, [self](const Args& args) { self->onLogin(arg<Json>(args, 0)); });
    session.login();
}

void UserModels::onLogin(const Json& reply) {
    if (App* current = App::current().get()) current->hideLoading();
    // Fields absent from the reply keep their previous values.
    for (const char* name : {"name", "roleList", "vipLv", "vipExp"}) {
        if (reply.is_object() && reply.contains(name)) set(name, reply[name]);
    }
    save();
    // Raised after the save, so listeners already find the new values in the record.
    emit("user_login", reply);
}

}  // namespace qz
