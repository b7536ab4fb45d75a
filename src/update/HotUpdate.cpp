/*
 * Runs the update stage between channel set-up and the application. The desktop goes straight on
 * to the application; a phone asks for the server list and then, depending on the reply, retries,
 * points to a newer package, finishes, or downloads patches after a confirmation. One shared run
 * is current at a time, and the callbacks it hands out hold weak references, so a late one does
 * nothing once its run is gone. Each failure leads back to a fresh list request by way of a
 * dialog.
 */
#include "update/HotUpdate.h"

#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/Log.h"
#include "platform/PlatformKind.h"
#include "platform/SystemBrowser.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "sdk/ClientInfo.h"
#include "update/PatchCheck.h"
#include "update/UpdateDialog.h"
#include "update/UpdateScene.h"
#include "update/UpdateUtil.h"

namespace qz {

namespace {

std::shared_ptr<HotUpdate>& running() {
    static std::shared_ptr<HotUpdate> run;
    return run;
}

// Without a store the failure is only logged and the start-up goes on.
void storeVersionPaths(const std::string& paths) {
    if (!platform::UserDefault::hasShared()) {
        printLog("ERR", "version_paths: no key-value store; not stored");
        return;
    }
    auto& store = platform::UserDefault::shared();
    store.setStringForKey("version_paths", paths);
    store.flush();
}

}  // namespace

void HotUpdate::registerStage() {
    Entry::setStage(Entry::kHotUpdate, [] { start(); });
    // The soft restart unloads the module before it starts the stage again.
    AppHooks::shared().unloaders[Entry::kHotUpdate] = [] { unload(); };
}

void HotUpdate::start() {
    // The old run may still be on the stack of this call; it goes once this one has taken over.
    const auto previous = running();
    // The run must be owned by a shared_ptr before run() is called, since weak_from_this() yields
    // an empty reference otherwise.
    running() = std::make_shared<HotUpdate>();
    running()->run();
}

std::shared_ptr<HotUpdate> HotUpdate::current() {
    return running();
}

// Drops the owning reference only; a callback that has already locked the run keeps it alive until
// it returns.
void HotUpdate::unload() {
    running().reset();
}

// Gives null once the dialog is destroyed or no longer attached to a parent, so a closed dialog is
// not reported as open.
std::shared_ptr<UpdateDialog> HotUpdate::dialog() const {
    auto dialog = dialog_.lock();
    return dialog && dialog->getParent() ? dialog : nullptr;
}

void HotUpdate::run() {
    if (!platform::isPhone(platform::platformKind())) {
        // The desktop build has no patches: the search path of the entry stays as it is.
        storeVersionPaths("");
        state_ = State::Done;
        Entry::runStage(Entry::kApp);
        return;
    }
    scene_ = UpdateScene::create();
    platform::Director::shared().replaceScene(scene_);
    requestServerList();
}

// Shows a dialog whose OK button calls the given method. The weak reference keeps the dialog from
// prolonging the life of a run that was replaced.
void HotUpdate::alert(const std::string& text, void (HotUpdate::*onOk)()) {
    std::weak_ptr<HotUpdate> self = weak_from_this();
    auto dialog = UpdateDialog::show(
        text,
        [self, onOk] {
            if (auto run = self.lock()) ((*run).*onOk)();
        },
        scene_.get());
    dialog_ = dialog;
}

void HotUpdate::requestServerList() {
    state_ = State::WaitingForList;
    std::weak_ptr<HotUpdate> self = weak_from_this();
    UpdateUtil::getServerList(config().G_VERSION, ClientInfo::shared().channelName(),
                              [self](bool failed, const Json& reply) {
                                  if (auto run = self.lock()) run->onServerList(failed, reply);
                              });
}

void HotUpdate::onServerList(bool failed, const Json& reply) {
    if (running().get() != this) return;  // a reply for a run that was replaced
    if (failed || !reply.is_object()) return alert(kConnectText, &HotUpdate::requestServerList);

    // A non-empty message takes precedence over everything else in the reply, even a newer
    // version. Its OK button asks for the list again.
    const auto message = reply.find("message");
    if (message != reply.end() && message->is_string() && !message->get<std::string>().empty()) {
        return alert(message->get<std::string>(), &HotUpdate::requestServerList);
    }

    // The type is tested before at() and get(), so a missing or non-text version becomes ""
    // instead of throwing.
    const std::string version =
        reply.value("version", Json()).is_string() ? reply.at("version").get<std::string>() : "";
    if (checkBigVerUpdate(config().G_VERSION, version)) {
        state_ = State::StoreUpdate;
        // Kept in the run because the button is pressed after this reply has gone out of scope.
        updateUrl_ = reply.value("updateUrl", Json()).is_string() ? reply.at("updateUrl").get<std::string>() : "";
        std::weak_ptr<HotUpdate> self = weak_from_this();
        dialog_ = UpdateDialog::show(
            "请前往升级您的游戏至最新版本-{" + version + "}.",
            [self] {
                if (auto run = self.lock()) platform::SystemBrowser::shared().openUrl(run->updateUrl_);
            },
            scene_.get());
        // The stage stops here: neither the download nor the application is started from this
        // branch.
        return;
    }

    // Checked before anything is stored, so a refused reply never reaches G_serverInfo() or the
    // updater. The reason goes to the log; the player sees only the retry line.
    if (const std::string why = PatchCheck::checkReply(reply); !why.empty()) {
        printLog("UPDATE", "server list refused: %s", why);
        return showRetry("");
    }

    G_serverInfo() = reply;
    reply_ = reply;
    const Json& size = reply.value("allSize", Json());
    // In megabytes, as the texts below show it; a missing or non-numeric size counts as 0.
    allSize_ = size.is_number() ? size.get<double>() : 0;

    // No versions to fetch means the resources are current: the paths are stored, the search paths
    // made anew, and the application starts without a dialog.
    const auto versions = reply.find("versions");
    if (versions == reply.end() || !versions->is_array() || versions->empty()) {
        storeVersionPaths(PatchCheck::historyPaths(reply));
        g_make_search_paths();
        return finish();
    }

    state_ = State::Confirming;
    // The last entry of the list supplies the target version shown beside the current one.
    scene_->showVersionLabels(config().G_VERSION, versions->back().at("versionNo").get<std::string>());
    alert(format("主人,将要更新%.02fMB的资源,\n您现在是否要更新？\n选择不更新将会退出游戏.", allSize_),
          &HotUpdate::startDownload);
}

void HotUpdate::startDownload() {
    state_ = State::Downloading;
    scene_->showProgress();
    std::weak_ptr<HotUpdate> self = weak_from_this();
    // Built from the reply accepted in onServerList(). Assigning it destroys the updater of an
    // earlier attempt, and it is held in the member before start(), so it outlives this call.
    updater_ = std::make_unique<Updater>(reply_, ClientInfo::shared().text(kPublicKeyField),
                                         [self](const Updater::Report& report) {
                                             if (auto run = self.lock()) run->onReport(report);
                                         });
    updater_->start();
}

void HotUpdate::onReport(const Updater::Report& report) {
    // An error is looked at first, so a report carrying both an error and done leads to a retry,
    // not to the application.
    if (report.error) return showRetry(*report.error);
    if (report.done) return finish();
    // Progress is a fraction that is scaled to percent for the bar. With allSize_ 12.5 and
    // progress 0.5 the bar gets 50 and the text reads 6250K / 12500K, at 1000K to the megabyte.
    scene_->setProgress(report.progress * 100,
                        format("正在更新(%.0fK / %.0fK)", allSize_ * report.progress * 1000, allSize_ * 1000));
}

// Retrying starts over with the server list, not with the download, so the reply is fetched and
// checked again.
void HotUpdate::showRetry(const std::string& error) {
    alert(error + kRetryLine, &HotUpdate::requestServerList);
}

// Common end of the phone path, with or without a download. The state is set first because the
// application stage starts inside this call.
void HotUpdate::finish() {
    state_ = State::Done;
    Entry::runStage(Entry::kApp);
}

}  // namespace qz
