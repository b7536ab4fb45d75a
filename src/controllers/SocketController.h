#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lib/Controller.h"
#include "lib/Session.h"
#include "lib/Singleton.h"
#include "net/GameSocket.h"

namespace qz {

// The session with one game server: the signed ticket request on its HTTP port, the protocol
// connection, the game login, the role's re-entry after a reconnection, and the one road every
// request takes (spinner, reply-code message, "Global", the caller's callback). It logs in again by
// itself when the connection closes, unless the account logged in elsewhere. Screens and models
// reach it as the application's Session.
class SocketController : public Controller, public Singleton<SocketController>, public Session {
    QZ_CLASS(SocketController, Controller)

    static constexpr const char* kUserLogin = "user_login";
    static constexpr const char* kGlobal = "Global";
    static constexpr const char* kIdle = "idle";
    static constexpr const char* kLoginedServers = "logined_servers";
    static constexpr const char* kNetAlert = "无法连接登录服务器!\n请检查网络设置.";
    static constexpr const char* kNetAlertRetry = "无法连接登录服务器!\n请检查网络设置,点击确定后重试.";

    enum class State { Created, Ticket, Connecting, LoggingIn, Refused, ReEntering, InGame, Ended };

    // What the session reaches in the parts built above it; an empty hook is logged and skipped.
    struct Hooks {
        // `alert` of DialogView: the server's refusal of the ticket.
        std::function<void(const std::string& text)> alert;
        // The alert at the NetOffDialog layer; `retry` is empty when it offers none.
        std::function<void(const std::string& text, std::function<void()> retry)> netOffAlert;
        // `message` of Tipsbox: the reply code shown to the player.
        std::function<void(const Json& code)> message;
        // The push dispatcher: made at each login, ended at each close.
        std::function<void()> initMainController;
        std::function<void()> destroyMainController;
        // Its flag: the logged-in-elsewhere push arrived.
        std::function<bool()> otherLogin;
    };
    static Hooks& hooks();

    // The session in force, made with these options when there is none. While one exists that is
    // neither logging in nor in the game (a failed or refused attempt), it takes the new server's
    // options, so choosing another server after a failure reaches that server.
    static SocketController& init(const Json& options);
    // Mirrors the session on the application object, where screens and models reach it.
    static void onInstanceChanged(SocketController* instance);

    explicit SocketController(const Json& options);
    ~SocketController() override;

    bool isConnected() const override { return socket_ && socket_->isConnected(); }
    bool isLoggedIn() const override { return state_ == State::InGame; }
    void login();

    void sendOrign(const Json& array) override;
    Callback listenServiceEvent(const std::string& service, PushListener listener) override;
    void stopListenServiceEvent(const std::string& service, const Callback& listener = nullptr) override;

    // Gives up the requests that raised the spinner, releases the protocol client, ends listening.
    void release() override;

    // --- state, for the screens and tests --------------------------------------------------------
    int login_count() const { return login_count_; }
    bool logining() const { return logining_; }
    State state() const { return state_; }
    GameSocket& socket() const { return *socket_; }
    // Requests held back until the login (and the role's re-entry) is done.
    std::size_t held() const { return held_.size(); }

    // The token of the ticket request.
    static std::string makeToken(const std::string& uid, const std::string& partner, const std::string& time,
                                 const std::string& serverKey, const std::string& privateKey);

protected:
    // Without a TCP client the request is dropped and a login starts; otherwise it is held until
    // the login is done, or handed to the protocol client.
    void request(const std::string& service, const Json& args, Reply callback) override;

private:
    // A request sent and not answered yet, held or handed to the protocol client.
    struct Pending {
        Reply callback;
        bool raised = false;  // holds one share of the spinner
    };
    struct Held {
        std::string service;
        Json args;
        std::uint64_t id = 0;
    };

    void retarget(const Json& options);
    void loadSessionId();
    void onTicket(bool error, const Json& reply);
    void connect();
    void onConnected();
    void onLogin(const Json& reply);
    void onReEnter(const Json& reply);
    void onConnectError();
    void onConnectClose();
    void onIdle();
    void showAlert();
    void showMessage(const Json& code);
    void becomeReady();
    void handOver(const std::string& service, const Json& args, std::uint64_t id);
    void onReply(std::uint64_t id, const Json& reply);
    // Every request not answered yet fails to its caller with `refusal`; none of them goes out.
    void failPending(const Json& refusal);
    static void rememberServer(const std::string& serverKey);

    // The spinner of a login step: raised once while a step is under way.
    void beginStep();
    void endStep();
    // Forgets a pending request, giving back its share of the spinner; its callback, if it is
    // still there, is handed back.
    Reply forget(std::uint64_t id);

    std::unique_ptr<GameSocket> socket_;
    int login_count_ = 0;
    bool logining_ = false;
    bool ready_ = false;
    State state_ = State::Created;
    std::string sessionid_;
    bool stepShown_ = false;
    std::uint64_t attempt_ = 0;  // a reply of an earlier attempt or connection is ignored
    std::uint64_t nextId_ = 0;
    std::map<std::uint64_t, Pending> pending_;  // by id, so in the order they were sent
    std::deque<Held> held_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qz
