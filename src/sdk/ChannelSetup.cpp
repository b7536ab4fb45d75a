/*
 * Chooses the channel record for the running build, merges it into the shared ClientInfo and
 * starts the hot update stage. The desktop and phones in test mode start it straight from run().
 * Other phones only set a flag there, and onSDKInitCallBack() starts the stage later if that flag
 * is set.
 */
#include "sdk/ChannelSetup.h"

#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/Log.h"
#include "platform/ErrorGuard.h"
#include "platform/PlatformKind.h"
#include "sdk/ChannelSettings.h"
#include "sdk/ClientInfo.h"
#include "sdk/Utils.h"

namespace qz {

namespace {

bool& sdkInitDefined() {
    static bool defined = false;
    return defined;
}

}  // namespace

void ChannelSetup::run() {
    const ChannelSettings settings = ChannelSettings::load();
    ClientInfo& info = ClientInfo::shared();
    const auto kind = platform::platformKind();

    if (platform::isPhone(kind)) {
        // Must come before the lookup: the package id in the report selects the channel record.
        info.loadNativeReport(kind);
        const std::string packageName = info.packageName();
        if (packageName.empty()) throw Error("channel set-up: ClientInfo has no package id (no native report)");
        info.copyFrom(settings.record(packageName));
        // Makes the Android bridge now, before the hot update or the wait for the SDK, instead of
        // at its first later use.
        if (kind == platform::PlatformKind::Android) Utils::shared();
        if (info.runintest()) {
            Entry::runStage(Entry::kHotUpdate);
        } else {
            sdkInitDefined() = true;
            printLog("START", "waiting for the channel SDK (onSDKInitCallBack)");
        }
        return;
    }

    info.loadDesktop(kDesktopPackage);
    info.copyFrom(settings.record(kDesktopPackage));
    // Has to follow copyFrom(), which would otherwise put the record's own updateServer back over
    // the configured address.
    info.setUpdateServer(config().G_UPDATESERVER);
    Entry::runStage(Entry::kHotUpdate);
}

void ChannelSetup::onSDKInitCallBack() {
    if (!sdkInitDefined()) {
        printLog("ERR", "onSDKInitCallBack is not defined in this build; ignored");
        return;
    }
    // Called by the native shell: the rest of the start-up runs under the error handler.
    platform::guard("start-up", [] { Entry::runStage(Entry::kHotUpdate); });
}

bool ChannelSetup::isSDKInitCallBackDefined() {
    return sdkInitDefined();
}

void ChannelSetup::reset() {
    sdkInitDefined() = false;
}

}  // namespace qz
