/*
 * Builds the result screen from the options: it reads the fields, loads the layout, fills in the
 * prize and branches into a win or a loss. After a win whose lottery loads, the confirm button
 * stays disabled until the turntable raises "finish". Confirm, a shortcut and a granted second
 * fight all leave through close(), which raises "close" and removes the view; the line-up button
 * emits an app event and leaves the view open.
 */
#include "views/fight/PVPResult.h"

#include <cmath>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "views/common/TurnTable.h"
#include "views/common/helper.h"
#include "views/fight/ShieldLayer.h"
#include "views/fight/StrengthStars.h"
#include "views/popups/PropsMiss.h"

namespace qz {

namespace {

constexpr const char* kTag = "FIGHT";

// A missing field, a text such as "5" or a record that is no object all count as 0, so a sparse
// info still fills the screen.
double numberOr0(const Json& record, const char* name) {
    const auto it = record.is_object() ? record.find(name) : record.end();
    return it != record.end() && it->is_number() ? it->get<double>() : 0;
}

// Rounds down, so 12.7 shows as "12".
std::string wholeText(double value) {
    return std::to_string(static_cast<long long>(std::floor(value)));
}

// Used when the options hold no info object: a loss without a prize, and a rival of -1, at which
// onAlign does nothing.
Json defaultInfo() {
    return {{"rival", -1},
            {"win", false},
            {"award", {{"coin", 0}, {"exp", 0}}},
            {"challenge", {{"ranking", 0}, {"prevRanking", 0}}}};
}

struct Shortcut {
    const char* outlet;
    const char* event;
};
constexpr Shortcut kShortcuts[] = {{"guard_sp", "viewGuards"},
                                   {"equip_sp", "viewEquips"},
                                   {"destiny_sp", "viewDestiny"},
                                   {"treasure_sp", "viewTreasures"}};

}  // namespace

PVPResult::PVPResult(const Json& options) : ViewStatic(options) {
    const Json& opts = fields();
    if (opts.contains("type") && opts["type"].is_string()) type = opts["type"].get<std::string>();
    info = opts.contains("info") && opts["info"].is_object() ? opts["info"] : defaultInfo();
    lottery = opts.value("lottery", Json());
    // A JSON true is needed for a win; a missing field, a 1 or the text "true" gives a loss.
    win = info.value("win", Json(false)) == true;

    // The nodes below are looked up by outlet name, so the layout has to be loaded before any text
    // or visibility is set.
    loadCCB(kLayout);
    // The name joins type and outcome, for example "arena_win" or "loot_lose".
    runAnimation(type + (win ? "_win" : "_lose"));
    const Json award = info.value("award", Json::object());
    setText("coin_txt", wholeText(numberOr0(award, "coin")));
    setText("exp_txt", wholeText(numberOr0(award, "exp")));

    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) { static_cast<PVPResult&>(self).onConfirm(); });
    setHandler("again_btn", [](BaseClass& self, platform::Node&) { static_cast<PVPResult&>(self).onAgain(); });
    setHandler("align_btn", [](BaseClass& self, platform::Node&) { static_cast<PVPResult&>(self).onAlign(); });
    for (const Shortcut& s : kShortcuts) {
        const std::string event = s.event;
        setHandler(s.outlet,
                   [event](BaseClass& self, platform::Node&) { static_cast<PVPResult&>(self).onShortcut(event); });
    }
    // A win shows the lottery, a loss the stars, the shortcuts and the rival's line-up.
    for (const char* outlet : {"shortcuts", "align_btn", "stars1", "stars2", "stars3", "stars4"})
        if (auto node = getNode(outlet)) node->setVisible(!win);
    if (auto table = getNode("turntable")) table->setVisible(win);
    if (win) {
        showWin();
    } else {
        showLose();
    }
    Music::play(win ? "win" : "lose");
}

void PVPResult::setText(const char* outlet, const std::string& text) {
    // An outlet that is absent or no label is skipped, so one layout need not hold the texts of
    // both types.
    if (auto label = getNode<platform::Label>(outlet)) label->setString(text);
}

// Fills in the win side, decides whether another challenge may be offered, and then waits for the
// turntable if there is a lottery to draw.
void PVPResult::showWin() {
    const Json award = info.value("award", Json::object());
    auto again = getNode<platform::ControlButton>("again_btn");
    auto infoSp = getNode<platform::Sprite>("info_sp");
    const auto showImage = [&](const char* file) {
        if (!infoSp) return;
        infoSp->setTexture(file);
        infoSp->setVisible(true);
    };
    bool better = false;
    if (type == "loot") {
        const Json fragment = info.value("fragmentItem", Json());
        // For loot, success means that the info carries a fragment object; the win alone does not
        // count.
        better = fragment.is_object();
        if (better) {
            setText("info_txt", fragment.value("name", Json("")).is_string() ? fragment.value("name", "") : "");
            if (auto label = getNode<platform::Label>("info_txt"))
                helper::updateNameColor(*label, static_cast<int>(numberOr0(fragment, "quality")));
        } else {
            showImage(kNoFragment);
            setText("info_txt", "");
        }
    } else {
        const Json challenge = info.value("challenge", Json::object());
        const double ranking = numberOr0(challenge, "ranking");
        // A smaller ranking is better: 5 after 9 is a rise, 9 after 9 is not. A missing
        // prevRanking reads as 0, so a ranking of 5 then counts as unchanged.
        better = ranking < numberOr0(challenge, "prevRanking");
        if (better) {
            setText("ranking_txt", wholeText(ranking));
        } else {
            showImage(kRankUnchanged);
            setText("ranking_txt", "");
        }
        setText("prestige_txt", wholeText(numberOr0(award, "prestige")));
    }
    // A better rank or a fragment ends the run of challenges; otherwise the player may go again
    // once the chest is open.
    hideAgain_ = better;
    if (again) {
        again->setVisible(!better);
        again->setEnabled(false);
    }

    auto table = getNode<TurnTable>("turntable");
    bool drawing = false;
    if (table && lottery.is_object()) {
        // A lottery that loadInfo refuses with an Error is logged and handled like no lottery, so
        // the rest of the result still shows and the confirm button is not held.
        try {
            table->loadInfo(lottery);
            drawing = true;
        } catch (const Error& e) {
            printLog(kTag, "PVPResult: the card lottery cannot be shown (%s)", e.what());
        }
    }
    if (!drawing) {
        // No chest to pick: nothing holds the confirm button.
        if (table) table->setVisible(false);
        return;
    }
    // Leaving is held back until the card is drawn; onLotteryFinish enables the button again.
    if (auto confirm = getNode<platform::ControlButton>("confirm_btn")) confirm->setEnabled(false);
    table->bind("finish", [this] { onLotteryFinish(); });
}

void PVPResult::onLotteryFinish() {
    if (auto table = getNode<TurnTable>("turntable")) table->setEnabled(false);
    if (auto confirm = getNode<platform::ControlButton>("confirm_btn")) confirm->setEnabled(true);
    if (auto again = getNode<platform::ControlButton>("again_btn")) {
        again->setEnabled(true);
        again->setVisible(!hideAgain_);
    }
}

void PVPResult::showLose() {
    const Json award = info.value("award", Json::object());
    if (type == "loot") {
        setText("info_txt", "");
    } else {
        setText("prestige_txt", wholeText(numberOr0(award, "prestige")));
    }
    StrengthStars::fill(*this);
}

void PVPResult::onConfirm() {
    close(false);
}

void PVPResult::onAgain() {
    const double cost = GameConfig::shared().number(type == "loot" ? "SYS_ROB_ENERGY" : "SYS_ARENA_ENERGY");
    // The callback takes a handle and a copy of type, so it does not keep the view alive. If the
    // view is gone or already off its parent by then, it neither arms the shield nor closes
    // anything.
    const platform::NodeHandle self = handle();
    PropsMiss::power(cost, [self, kind = type] {
        const auto view = std::dynamic_pointer_cast<PVPResult>(self.lock());
        if (!view || !view->getParent()) return;
        // Armed before close() raises its event, so the shield is set ahead of the opener's
        // answer.
        ShieldLayer::arm(kind);
        view->close(true);
    });
}

void PVPResult::onAlign() {
    const Json rival = info.value("rival", Json(-1));
    // Rival -1 stands for no rival; a missing or non-numeric value ends here as well.
    if (!rival.is_number() || rival == -1) return;
    if (App* current = App::current().get()) current->emit("viewTeam", rival, rival == 0);
}

void PVPResult::onShortcut(const std::string& appEvent) {
    close(false);
    if (App* current = App::current().get()) current->trigger(appEvent);
}

void PVPResult::close(bool again) {
    // Without a parent the view is already closed, so a second tap raises no second "close".
    if (!getParent()) return;
    // The view may go with the opener's answer: keep it until the close is done.
    const auto keep = shared_from_this();
    // A plain close passes no argument at all, not false.
    if (again) {
        emit("close", true);
    } else {
        emit("close");
    }
    remove();
}

}  // namespace qz
