#pragma once

#include <memory>
#include <string>

#include "lib/Error.h"
#include "update/Updater.h"

namespace qz {

class UpdateDialog;
class UpdateScene;

// The hot update, the start-up stage Entry::kHotUpdate. On a phone it shows the update screen,
// asks the update server for the server list and then sends the player to the store, or downloads
// and applies the listed patches, or goes straight on; then it runs the stage Entry::kApp. The
// desktop build stores an empty "version_paths" and goes on at once. Each start is a new run; the
// application object's reset starts it again.
class HotUpdate : public std::enable_shared_from_this<HotUpdate> {
public:
    enum class State { Screen, WaitingForList, StoreUpdate, Confirming, Downloading, Done };

    static constexpr const char* kConnectText = "无法连接服务器，请检查您的网络设置.";
    static constexpr const char* kRetryLine = "\n点击确定重试.";
    // The field of the channel settings (and so of ClientInfo) holding the update public key: 64
    // hexadecimal digits of an Ed25519 key. Without it no patch is ever applied.
    static constexpr const char* kPublicKeyField = "updatePublicKey";

    // Registers start() as the stage Entry::kHotUpdate, and unload() as the module's unloader of the
    // application object's soft restart.
    static void registerStage();
    // The stage: a new run replaces the one before.
    static void start();
    // The run in progress or last finished; null before the first start and after unload().
    static std::shared_ptr<HotUpdate> current();
    // Drops the current run (tests; the soft restart).
    static void unload();

    State state() const { return state_; }
    const std::shared_ptr<UpdateScene>& scene() const { return scene_; }
    // The dialog shown last, while it is open.
    std::shared_ptr<UpdateDialog> dialog() const;
    Updater* updater() const { return updater_.get(); }

    HotUpdate() = default;

private:
    void run();
    void requestServerList();
    void onServerList(bool failed, const Json& reply);
    void startDownload();
    void onReport(const Updater::Report& report);
    void showRetry(const std::string& error);
    void alert(const std::string& text, void (HotUpdate::*onOk)());
    void finish();

    State state_ = State::Screen;
    std::shared_ptr<UpdateScene> scene_;
    std::weak_ptr<UpdateDialog> dialog_;
    std::unique_ptr<Updater> updater_;
    Json reply_;
    double allSize_ = 0;
    std::string updateUrl_;
};

}  // namespace qz
