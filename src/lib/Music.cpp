/*
 * Starts background tracks and single effects through the shared audio engine, gated by two static
 * switches. The three track starters go through playTrack, which tests the music switch, while
 * play tests the effect switch. init loads both switches from the key-value store; setEnabled
 * changes them together and writes them back. Until init has run, both switches hold their initial
 * value, on.
 */
#include "lib/Music.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "lib/Config.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefault.h"

namespace qz {

namespace {

// The piece as a number, blanks around it allowed; nothing when it is not one.
std::optional<double> number(const std::string& piece) {
    std::size_t begin = 0;
    std::size_t end = piece.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(piece[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(piece[end - 1]))) --end;
    if (begin == end) return std::nullopt;
    const std::string text = piece.substr(begin, end - begin);
    char* stop = nullptr;
    const double value = std::strtod(text.c_str(), &stop);
    // strtod stops at the first character it cannot use, so a partly numeric piece fails this
    // test: "1x" stops at the x and gives nothing, while " 1 " was trimmed to "1" and gives 1.0.
    if (stop != text.c_str() + text.size()) return std::nullopt;
    return value;
}

bool readsAsNumber(const std::string& piece) {
    return number(piece).has_value();
}

}  // namespace

bool Music::readsAsOne(const std::string& piece) {
    // An empty optional never equals 1.0, so text that is not a number gives false; "1.0" gives
    // true and "2" gives false.
    return number(piece) == 1.0;
}

void Music::init() {
    settingKey = "Music";
    readSetting();
}

void Music::playTrack(const char* path) {
    if (config().DEBUG_CLOSE_MUSIC || !enableMusic) return;
    auto& audio = platform::AudioEngine::shared();
    audio.stopBackgroundMusic();
    audio.playBackgroundMusic(path, true);
}

void Music::playLoginBg() {
    playTrack(kLoginTrack);
}

void Music::playSenceBg() {
    playTrack(kSenceTrack);
}

void Music::playBattleBg() {
    playTrack(kBattleTrack);
}

void Music::play(const std::string& name) {
    if (name.empty() || config().DEBUG_CLOSE_MUSIC || !enableEffect) return;
    platform::AudioEngine::shared().playEffect("res/music/" + name + ".mp3");
}

void Music::setEnabled(bool on) {
    // The switches change first because playSenceBg goes through playTrack, which returns early
    // while enableMusic is false.
    enableMusic = on;
    enableEffect = on;
    if (on) {
        playSenceBg();
    } else {
        auto& audio = platform::AudioEngine::shared();
        audio.stopBackgroundMusic(true);
        audio.stopAllEffects();
    }
    saveSetting();
}

void Music::saveSetting() {
    if (!platform::UserDefault::hasShared()) {
        printLog("ERR", "Music: no key-value store; the sound switches are not saved");
        return;
    }
    auto& store = platform::UserDefault::shared();
    store.setStringForKey(settingKey, std::string(enableMusic ? "1" : "0") + "," + (enableEffect ? "1" : "0"));
    store.flush();
}

void Music::readSetting() {
    std::string stored;
    if (platform::UserDefault::hasShared()) {
        stored = platform::UserDefault::shared().getStringForKey(settingKey, "");
    } else {
        printLog("ERR", "Music: no key-value store; the sound switches are on");
    }
    if (stored.empty()) {
        enableMusic = true;
        enableEffect = true;
        return;
    }
    const auto pieces = split(stored, ",");
    enableMusic = !pieces.empty() && readsAsOne(pieces[0]);
    enableEffect = pieces.size() > 1 && readsAsOne(pieces[1]);
    // The size test comes first so that the indexing after it stays in range. A lone "1" gives
    // music on, effects off and a log line; "2,1" gives music off and effects on without one,
    // since both pieces are numbers.
    if (pieces.size() != 2 || !readsAsNumber(pieces[0]) || !readsAsNumber(pieces[1])) {
        printLog("ERR", "Music: the stored switches \"%s\" are not of the form 1,0; music %s, effects %s", stored,
                 enableMusic ? "on" : "off", enableEffect ? "on" : "off");
    }
}

}  // namespace qz
