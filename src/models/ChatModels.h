#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/Model.h"

namespace qz {

// The receiver of chat messages, server bulletins and play-time warnings, and the count of free
// world-channel messages left today. It keeps no records; its events go on the store.
class ChatModels : public Model<ChatModels> {
public:
    static constexpr const char* kClassName = "ChatModels";
    static constexpr const char* kDayMax = "CHAT_DAY_MAX";

    // The store, registered for the soft restart with the reset of the class fields.
    static StoreRef<ChatModels> setup();
    // `times` from the role's `chatNum`, the three push listeners and the midnight check (each kept
    // once over repeated loads), then "refresh".
    static void load();
    static void sendMessage(int type, const std::string& text, std::function<void(const Json& reply)> done = {});
    static void sendWorldMessage(const std::string& text);
    static void getWhisperHistoryWith(const Json& roleId);

    static int times();
    // "World", "Force", "Guild", "System", "Whisper", "Speaker" for types 1..6; "" otherwise.
    static std::string channelName(const Json& type);
    // The notice text with "{n}" replaced by parameter n, in one pass; parameters are plain text.
    static std::string fillBulletin(std::string_view content, const Json& params);
    // Forgets `times`, the midnight and the listeners (the soft restart).
    static void reset();

private:
    static void onChat(const Json& record);
    static void onBulletin(const Json& record);
    static void onPlayTime(const Json& record);
    static void onTick();
};

}  // namespace qz
