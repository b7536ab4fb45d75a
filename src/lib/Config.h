#pragma once

#include <string>

namespace qz {

// The build switches and build settings every part of the client reads. The switches are false in
// the shipped build. A patch may carry its own "config/build.json", so load() runs again after the
// hot update installed one and the values (G_VERSION included) follow the patched file.
struct Config {
    // --- switches ---
    bool DEBUG = false;                   // frame statistics and the developer panel button
    bool DEBUG_MEM = false;               // memory in use logged every 5 s
    bool DEBUG_TEXTURE = false;           // texture cache logged every 5 s
    bool DEBUG_NET = false;               // every request and reply of the game protocol logged
    bool DEBUG_CLOSE_MUSIC = false;       // every music and sound call does nothing
    bool DEBUG_CLOSE_FIGHTGUIDE = false;  // no tutorial fight after loading
    bool DEBUG_CLOSE_ROOKIE = false;      // the new-player guide never starts
    std::string G_VERSION = "0.1.10";     // the client version

    // --- build settings ---
    // The desktop build's update server, ending in "/backstage/".
    std::string G_UPDATESERVER;
    // The error-report server's base address ("/reportError.php" is appended).
    std::string G_REPORTSERVER;
    // The Android package (as a class path) of the native shell's ClientInfo and AnalyticsUtil.
    std::string ANDROID_PACKAGE = "org/qz/client";
    // The developer command that grants gold; its one placeholder takes the amount. Desktop only:
    // load() drops it on a phone.
    std::string DEV_GOLD_COMMAND;

    static constexpr const char* kFile = "config/build.json";

    // The values in force.
    static Config& current();
    // Back to the built-in values, then the overrides of kFile when it is on the search path. A
    // file that cannot be read, a value of the wrong type and an unknown key are logged; what
    // could not be taken keeps its built-in value.
    static void load();
};

// The values in force (shorthand for Config::current()).
inline Config& config() {
    return Config::current();
}

}  // namespace qz
