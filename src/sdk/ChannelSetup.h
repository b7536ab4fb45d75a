#pragma once

namespace qz {

// The start-up stage after the entry: copies the settings of the build's channel into ClientInfo,
// then goes on with the hot update. On a phone whose channel does not run in test mode it waits
// for the native shell's onSDKInitCallBack instead.
class ChannelSetup {
public:
    static constexpr const char* kDesktopPackage = "com.drolm.player.test";

    // Throws Error when the channel settings cannot be read, the package id is unknown or has no
    // private key, or the native shell gave no package id; the entry's guard reports it.
    static void run();

    // The entry point the native shell calls when the channel SDK is ready: starts the hot update.
    // Ignored (and logged) unless run() defined it.
    static void onSDKInitCallBack();
    static bool isSDKInitCallBackDefined();

    // Forgets the callback (tests).
    static void reset();
};

}  // namespace qz
