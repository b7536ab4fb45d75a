#pragma once

#include <string>

namespace qz {

// The audio table: the looping background tracks, the sound effects, and the player's two sound
// switches, kept in the key-value store under "Music" as "1,0" (music on, effects off). Audio goes
// through platform::AudioEngine::shared(); with the build switch DEBUG_CLOSE_MUSIC nothing plays.
class Music {
public:
    static constexpr const char* kLoginTrack = "res/music/openning.mp3";
    static constexpr const char* kSenceTrack = "res/music/sence.mp3";
    static constexpr const char* kBattleTrack = "res/music/battle.mp3";

    static inline std::string settingKey = "Music";
    static inline bool enableMusic = true;
    static inline bool enableEffect = true;

    // Sets settingKey and reads the switches.
    static void init();

    // Unless music is closed or off: stop the current track and loop the login, main-city or
    // battle track.
    static void playLoginBg();
    static void playSenceBg();
    static void playBattleBg();
    // The effect "res/music/<name>.mp3" once, unless the name is empty, music is closed or
    // effects are off.
    static void play(const std::string& name);

    // On: both switches on and the main-city track starts. Off: both off, the track stops with its
    // data released and every effect stops. Then saveSetting.
    static void setEnabled(bool on);
    static bool isEnabled() { return enableMusic || enableEffect; }

    // Writes "<music>,<effects>" (each 1 or 0) under settingKey and flushes the store.
    static void saveSetting();
    // Nothing stored: both on. Otherwise a switch is on when its piece reads as the number 1; a
    // missing second piece means effects off.
    static void readSetting();

    // Reads a switch piece as the number 1, as the stored form has it (blanks around allowed).
    static bool readsAsOne(const std::string& piece);

private:
    static void playTrack(const char* path);
};

}  // namespace qz
