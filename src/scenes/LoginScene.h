#pragma once

#include <memory>
#include <string>

#include "views/BaseScene.h"
#include "views/CCBLayer.h"

namespace platform {
class EditBox;
}

namespace qz {

// The first scene after start-up: it identifies the player (the channel SDK, or a typed test
// account), preselects a server, shows the server list and logs in to the chosen server.
class LoginScene : public BaseScene {
    QZ_CLASS(LoginScene, BaseScene)

    static constexpr const char* kName = "LoginScene";
    static constexpr const char* kLayout = "ccb/scenes/LoginScene.ccbi";
    static constexpr const char* kAccountView = "accountView";
    static constexpr const char* kItemImage = "res/ui/creat/login_servers.png";

    // The scene factory's row for "LoginScene".
    static void registerScene();
    static std::shared_ptr<LoginScene> make(const Json& options = Json::object());

    explicit LoginScene(const Json& options = Json::object());

    void onNodeEnter() override;

    void showSdkLogin();
    void showTestLogin();
    // The test box's button: the trimmed text becomes the account id.
    void onTestLoginConfirm();
    // Preselects a server of the account's list from a server-list reply.
    void load();
    void onLoadServerList(const Json& reply);
    // Shows the entry at that 1-based position of the account's server list as the choice.
    void changeServerInfo(int position);
    void showServerList();
    void hideServerList();
    void onLogin();

    // The server key chosen, empty while none is.
    const std::string& chosenServer() const { return serverKey_; }
    const std::shared_ptr<CCBLayer>& layout() const { return ccb_; }
    std::shared_ptr<platform::EditBox> accountBox() const;

    // The entries of the account's server list that can be logged in to, each with `index`; the
    // others are logged and dropped from the account's list.
    static Json usableServers();

private:
    void build();
    void takeAccount(const Json& uid);
    void verifyToken();
    platform::NodePtr createServerItemNode(const Json& entry);
    platform::NodePtr section(const Json& entries, double emptyWidth, double emptyHeight);
    std::weak_ptr<LoginScene> weak();

    std::shared_ptr<CCBLayer> ccb_;
    std::string serverKey_;
    bool listBuilt_ = false;
};

}  // namespace qz
