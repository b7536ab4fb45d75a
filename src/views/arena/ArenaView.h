#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/Events.h"
#include "views/ViewStatic.h"
#include "views/common/TabView.h"

namespace qz {

class TableListView;

// The ranking arena: challenge a rival near one's ranking, see the top list, spend prestige in the
// exchange. Three tabs share one list; the data and requests are ArenaModels'. The server's fight is
// replayed by the push dispatcher, whose "fight_play_end" brings the result dialog here.
class ArenaView : public ViewStatic<ArenaView, TabView> {
    QZ_CLASS(ArenaView, TabView)

    static constexpr const char* kLayout = "ccb/views/arena/ArenaView.ccbi";
    static constexpr double kSlideIn = 0.5;
    static constexpr double kSlideRate = 4;
    static constexpr double kTick = 0.2;
    static constexpr double kBob = 20;
    static constexpr double kBobTime = 2;

    explicit ArenaView(const Json& options = Json::object());

    void onArenaChallenge();
    void onArenaCharts();
    // `focus` is an exchange record's id to scroll to (null: none).
    void onArenaExchange(const Json& focus = nullptr);
    // The challenge result: the dialog, a reload, and on its close the continuation (and a repeat).
    void onFightPlayEnd(std::function<void()> next);
    // Restarts the countdown with that many seconds; 0 clears it.
    void updateTime(double seconds);

    void onNodeEnter() override;
    void onNodeCleanup() override;

    Json data;            // the last "loaded" data, null before it
    Json exchangeRecord;  // the id of the record last confirmed, null before
    bool loaded = false;  // the first entry's load is done (or under way)
    // The countdown's seconds at its start and the wall clock then; remaining() is what is left.
    double countdown = 0;
    double countStart = 0;
    double remaining() const;
    // A challenge of this screen succeeded and its replay has not been answered yet.
    bool fightAsked = false;
    std::shared_ptr<TableListView> list;

private:
    void bindEvents();
    void startDecorations();
    void tick();
    void showCountdown();
    void setText(const char* outlet, const std::string& text);
    void showPrestige();
    void onChallengeTap(const Json& row);
    void onExchangeTap(const Json& row);
    // The result dialog; `onClose` gets its again flag.
    void openResult(const Json& options, std::function<void(bool again)> onClose);

    Callback challenged_;
    bool ticking_ = false;
    bool entered_ = false;
};

}  // namespace qz
