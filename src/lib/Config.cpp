/*
 * Lays the settings file over the built-in values. A load starts from a fresh record, matches the
 * file's entries against tables of member pointers, and replaces the shared record only at the
 * end. A setting taken out of the file therefore returns to its built-in value on the next load.
 * Entries of the wrong type or with an unknown name are logged and skipped, while the others still
 * apply.
 */
#include "lib/Config.h"

#include <exception>
#include <string>
#include <utility>

#include "lib/Log.h"
#include "platform/FileUtils.h"
#include "platform/JsonReader.h"
#include "platform/PlatformKind.h"

namespace qz {

namespace {

void takeFlag(const Json& value, const std::string& name, bool& target) {
    // There is no conversion: 1 or the text "true" is refused and the target keeps its value.
    if (!value.is_boolean()) {
        printLog("ERR", "%s: %s must be true or false; kept the built-in value", Config::kFile, name);
        return;
    }
    target = value.get<bool>();
}

void takeText(const Json& value, const std::string& name, std::string& target) {
    if (!value.is_string()) {
        printLog("ERR", "%s: %s must be a text; kept the built-in value", Config::kFile, name);
        return;
    }
    target = value.get<std::string>();
}

void apply(Config& c, const Json& record) {
    // A setting can be read from the file only if it has a row in one of these two tables.
    const std::pair<const char*, bool Config::*> flags[] = {
        {"DEBUG", &Config::DEBUG},
        {"DEBUG_MEM", &Config::DEBUG_MEM},
        {"DEBUG_TEXTURE", &Config::DEBUG_TEXTURE},
        {"DEBUG_NET", &Config::DEBUG_NET},
        {"DEBUG_CLOSE_MUSIC", &Config::DEBUG_CLOSE_MUSIC},
        {"DEBUG_CLOSE_FIGHTGUIDE", &Config::DEBUG_CLOSE_FIGHTGUIDE},
        {"DEBUG_CLOSE_ROOKIE", &Config::DEBUG_CLOSE_ROOKIE},
    };
    const std::pair<const char*, std::string Config::*> texts[] = {
        {"G_VERSION", &Config::G_VERSION},
        {"G_UPDATESERVER", &Config::G_UPDATESERVER},
        {"G_REPORTSERVER", &Config::G_REPORTSERVER},
        {"ANDROID_PACKAGE", &Config::ANDROID_PACKAGE},
        {"DEV_GOLD_COMMAND", &Config::DEV_GOLD_COMMAND},
    };
    // Going through the file's keys rather than the tables lets unknown names be reported.
    // Matching is case-sensitive, so "debug" does not set DEBUG.
    for (const auto& [key, value] : record.items()) {
        bool known = false;
        for (const auto& [name, member] : flags) {
            if (key == name) takeFlag(value, key, c.*member), known = true;
        }
        for (const auto& [name, member] : texts) {
            if (key == name) takeText(value, key, c.*member), known = true;
        }
        if (!known) printLog("ERR", "%s: unknown setting %s ignored", Config::kFile, key);
    }
}

}  // namespace

Config& Config::current() {
    static Config values;
    return values;
}

void Config::load() {
    Config fresh;
    auto& files = platform::FileUtils::shared();
    // A missing file is a normal case: nothing is logged and the defaults are used.
    if (files.isFileExist(kFile)) {
        try {
            std::string why;
            const Json record = platform::JsonReader::parse(files.getStringFromFile(kFile), kFile, &why);
            if (!record.is_object()) {
                printLog("ERR", "%s is not a JSON object%s; the built-in settings stay", kFile,
                         why.empty() ? std::string() : " (" + why + ")");
            } else {
                apply(fresh, record);
            }
        } catch (const std::exception& e) {
            printLog("ERR", "%s cannot be read (%s); the built-in settings stay", kFile, std::string(e.what()));
        }
    }
    // The gold grant is a developer tool of the desktop build only.
    if (platform::isPhone(platform::platformKind())) fresh.DEV_GOLD_COMMAND.clear();
    // Assigning into the existing object keeps references from current() valid, and they see the
    // new values.
    current() = std::move(fresh);
}

}  // namespace qz
