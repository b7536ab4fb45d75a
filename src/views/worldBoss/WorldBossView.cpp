/*
 * Runs the world boss page: it shows the boss's hit points, the player's damage and rank, and the
 * three countdowns, and it sends attacks, revivals and inspirations. State arrives by replies, by
 * three server pushes and by tick(), which counts the times down between them. An attack goes from
 * attack() over the replay's "fight_play_end" to the award popup, and `attacking` blocks a second
 * one until that popup closes. In automatic mode each path that brings the cooldown to 0 calls
 * attack() again. Callbacks test alive_, which cleanup drops, before touching the page.
 */
#include "views/worldBoss/WorldBossView.h"

#include <cmath>

#include "controllers/MainController.h"
#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Session.h"
#include "lib/Utils.h"
#include "platform/Clock.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/FadeOut.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/RemoveSelf.h"
#include "platform/actions/Sequence.h"
#include "platform/actions/Spawn.h"
#include "platform/scene/Label.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "platform/ui/LabelBMFont.h"
#include "views/DialogView.h"
#include "views/ScreenHooks.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/helper.h"
#include "views/worldBoss/BossAwardView.h"
#include "views/worldBoss/RankView.h"

namespace qz {

namespace {

constexpr auto number = &ModelRequest::number;

bool present(const Json& data, const char* key) {
    return data.is_object() && data.contains(key) && !data[key].is_null();
}

// Whole seconds keep the differences taken in tick() whole as well.
double wholeSeconds() {
    return std::floor(platform::wallClock().nowSeconds());
}

void showNode(const platform::NodePtr& node, bool shown) {
    if (node) node->setVisible(shown);
}

void enable(const std::shared_ptr<platform::ControlButton>& button, bool enabled) {
    if (button) button->setEnabled(enabled);
}

// The first npc id of a non-player team's `team` ("npc:position#..."), or null.
Json firstNpcOf(const Json& npcTeamId) {
    // For a team "1203:2#1204:5" the first member is "1203:2" and the result 1203. A missing row,
    // an empty list or an id that does not parse gives null, which placeBoss() treats as no
    // figure.
    const auto team = TableMetaHelper::getRow("npc_team", npcTeamId);
    if (!team || !team->value("team", Json()).is_string()) return nullptr;
    const auto members = split(team->value("team", std::string()), "#");
    if (members.empty()) return nullptr;
    const auto parts = split(members.front(), ":");
    if (parts.empty() || parts.front().empty()) return nullptr;
    // stoll throws when the text does not start with a number or is out of range.
    try {
        return std::stoll(parts.front());
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

std::string WorldBossView::timeText(double seconds) {
    return formatDate(seconds);
}

WorldBossView::WorldBossView(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    random = [] { return random_in(0, 1); };
    // The starting point for the first tick(), which counts the time passed since then.
    startTime = wholeSeconds();
    setHandler("attack_btn", [](BaseClass& self, platform::Node&) { static_cast<WorldBossView&>(self).attack(); });
    for (const char* name : {"auto_fight_btn", "stop_auto_fight_btn"})
        setHandler(name, [](BaseClass& self, platform::Node&) { static_cast<WorldBossView&>(self).onAuto(); });
    setHandler("reborn_btn", [](BaseClass& self, platform::Node&) {
        auto& view = static_cast<WorldBossView&>(self);
        // The second request goes out only after the paid one succeeded, and its reply sets the
        // new cooldown. The captured reference is covered by send(), which drops the reply once
        // the page has been cleaned up.
        view.send("WORLDBOSS.moneyRevive", Json::object(), [&view](const Json&) {
            view.send("WORLDBOSS.revive", Json::object(), [&view](const Json& reply) {
                view.setLastTime(reply.value("lasttime", Json()));
                if (view.currentAutomatic == 1 && view.lastTime == 0) view.attack();
            });
        });
    });
    setHandler("money_btn", [](BaseClass& self, platform::Node&) {
        auto& view = static_cast<WorldBossView&>(self);
        view.send("WORLDBOSS.moneyAddition", Json::object(), [&view](const Json& reply) {
            if (!present(reply, "addValue")) return;
            view.addValue = number(reply["addValue"]);
            view.setText("add_txt", format("%d%%", static_cast<long long>(view.addValue)));
        });
    });
    setHandler("coin_btn", [](BaseClass& self, platform::Node&) {
        auto& view = static_cast<WorldBossView&>(self);
        view.send("WORLDBOSS.coinAddition", Json::object(), [&view](const Json& reply) {
            // The reply carries no separate failure flag that is read here: an unchanged bonus
            // means the try failed. From 20 to 20 floats the failure text, from 20 to 25 does not.
            // The waiting time is set in both cases.
            const double before = view.addValue;
            const double after = number(reply.value("addValue", Json()));
            if (after == before) view.floatFailure();
            view.addValue = after;
            view.setText("add_txt", format("%d%%", static_cast<long long>(after)));
            view.setSurplusTime(reply.value("surplusTime", Json()));
        });
    });
    // The hit-point bar: a bar display filling from the left in the image's place.
    if (const auto image = getNode<platform::Sprite>("bar")) {
        auto fill = platform::Sprite::createWithTexture(image->getTexture());
        fill->setContentSize(image->getContentSize());
        bar = platform::ProgressTimer::create(fill);
        bar->setType(platform::ProgressTimer::Type::Bar);
        bar->setMidpoint({0, 0.5});
        bar->setBarChangeRate({1, 0});
        bar->setAnchorPoint(image->getAnchorPoint());
        bar->setPosition(image->getPosition());
        bar->setContentSize(image->getContentSize());
        // The bar takes the image's parent, position and z-order, so it is drawn at the same level
        // as the hidden image.
        if (auto* parent = image->getParent()) parent->addChild(bar, image->getLocalZOrder());
        image->setVisible(false);
        bar->setPercentage(0);
    }
    rankView = getNode<RankView>("rank_view");
    listenPushes();
    if (MainController* dispatcher = MainController::getInstance()) {
        listenTo(*dispatcher, "fight_play_end", [this](const Args& args) {
            // Only the replay of this page's own attack is answered here.
            if (!fightAsked) return;
            // Cleared before the handler runs, so one accepted attack answers one replay end.
            fightAsked = false;
            onFightPlayEnd(arg<std::function<void()>>(args, 0, "fight_play_end", "next"));
        });
    }
    showAuto();
    // Brings button, cooldown box and text into the ready state until loadInfo() delivers the real
    // value.
    setLastTime(0);
}

void WorldBossView::send(const std::string& service, const Json& args, std::function<void(const Json& reply)> done) {
    // The request can outlive the page. The weak token is tested first, so a late reply neither
    // reports its error nor calls `done`. On failure `done` is not called either, so state that
    // must be reset on an error needs its own request, as in attack().
    std::weak_ptr<bool> alive = alive_;
    ModelRequest::send(service, args, [alive, done = std::move(done)](const Json& error, const Json& reply) {
        if (alive.expired() || ModelRequest::failed(error)) return;
        if (done) done(reply);
    });
}

void WorldBossView::setText(const char* outlet, const std::string& text) {
    if (const auto label = getNode<platform::Label>(outlet)) label->setString(text);
}

// The ranking lies over the boss, so showing the boss means hiding the ranking; both scale and
// visibility are set, and showRank() has to restore both.
void WorldBossView::showBoss() {
    if (!rankView) return;
    rankView->setScale(0);
    rankView->setVisible(false);
}

void WorldBossView::showRank() {
    if (!rankView) return;
    rankView->setScale(1);
    rankView->setVisible(true);
}

void WorldBossView::showHp() {
    setText("rate", format("%g/%g", currentHp, maxHp));
    // No full hit points known: an empty bar rather than a division by zero.
    if (bar) bar->setPercentage(maxHp > 0 ? currentHp / maxHp * 100 : 0);
}

// With a harm of 50 and 2000 full hit points the text is "50(2.50%)"; without known full hit
// points the share is 0.
void WorldBossView::showAttackInfo(const Json& harm, double max) {
    const double value = number(harm);
    setText("attack_info", format("%d(%.2f%%)", static_cast<long long>(value), max > 0 ? value / max * 100 : 0.0));
}

// Takes the full state from the opening reply, at first and again after each status push. The
// order matters: maxHp is read before the damage share is worked out, and the cooldown and
// automatic flag are set before the closing test that may attack.
void WorldBossView::loadInfo(const Json& data) {
    if (!data.is_object()) return;
    currentHp = number(data.value("bossCurrentHp", Json()));
    maxHp = number(data.value("bossMaxHp", Json()));
    showHp();
    const std::string name =
        format("%s  lv.%s", logText(data.value("bossName", Json(""))), logText(data.value("bossLevel", Json(""))));
    setText("boss_info", name);
    setText("boss_name", name);
    status = static_cast<int>(number(data.value("status", Json())));
    // Only status 2 counts as open; tick() runs the cooldown only then.
    opened = status == 2;
    runAnimation(opened ? "Opened" : "Closed");
    addValue = number(data.value("currentAddition", Json()));
    setText("add_txt", format("%d%%", static_cast<long long>(addValue)));
    showAttackInfo(data.value("currentHarmValue", Json()), maxHp);
    setText("rank_txt", logText(data.value("currentRank", Json(""))));
    if (rankView) rankView->loadInfo(data);
    remainTime = number(data.value("remainTime", Json()));
    setLastTime(data.value("lasttime", Json()));
    setSurplusTime(data.value("surplusTime", Json()));
    showTimes();
    std::string top3;
    const Json leaders = data.value("lastInfoList", Json());
    if (leaders.is_array()) {
        // At most three names are joined. A list that is missing shows kNobody, while an empty one
        // shows an empty text.
        for (std::size_t i = 0; i < leaders.size() && i < 3; ++i)
            top3 += logText(leaders[i].is_object() ? leaders[i].value("name", Json("")) : Json("")) + "  ";
    }
    setText("top3_txt", leaders.is_array() ? top3 : kNobody);
    setText("kill_txt", present(data, "killerName") ? logText(data["killerName"]) : kNobody);
    placeBoss(data.value("bossNpcId", Json()));
    // Anything but 1 becomes 0, so onAuto() can toggle between two values.
    currentAutomatic = number(data.value("currentAutomatic", Json())) == 1 ? 1 : 0;
    showAuto();
    // Automatic mode resumes at once when no cooldown is left; otherwise tick() attacks after the
    // revival.
    if (currentAutomatic == 1 && lastTime == 0) attack();
}

void WorldBossView::placeBoss(const Json& npcTeamId) {
    // loadInfo() can run again on the same page, so the former figure goes first. If a step below
    // fails, boss stays null and onDataPush() skips its hit animation.
    if (boss) {
        boss->removeFromParent();
        boss = nullptr;
    }
    const Json npcId = firstNpcOf(npcTeamId);
    const auto npc = npcId.is_null() ? std::nullopt : TableMetaHelper::getRow("npc", npcId);
    if (!npc || !npc->value("bone", Json()).is_string()) {
        printLog("WORLDBOSS", "boss %s has no figure: no npc_team row or bone", logText(npcTeamId));
        return;
    }
    const auto place = getNode("boss_pos");
    if (!place) return;
    try {
        boss = helper::getAnimationOfRole(npcId, "Stand");
    } catch (const Error& e) {
        printLog("WORLDBOSS", "boss figure not made: %s", std::string(e.what()));
        return;
    }
    boss->setAnchorPoint({0.5, 0});
    const auto size = place->getContentSize();
    boss->setPosition({size.width / 2, 0});
    place->addChild(boss);
}

// Both buttons call onAuto(); just the one that fits the current mode is visible.
void WorldBossView::showAuto() {
    showNode(getNode("auto_fight_btn"), currentAutomatic != 1);
    showNode(getNode("stop_auto_fight_btn"), currentAutomatic == 1);
}

// `attacking` is held from here until the award popup closes, or until the request fails. It
// covers the time of the replay, when a tap, a revival or a reply could ask for another attack.
void WorldBossView::attack() {
    if (attacking) {
        printLog("WORLDBOSS", "an attack is under way: another one is not sent");
        return;
    }
    attacking = true;
    std::weak_ptr<bool> alive = alive_;
    // This calls ModelRequest directly instead of send(), because an error has to release
    // `attacking`.
    ModelRequest::send("WORLDBOSS.fightWorldBoss", Json::object(), [this, alive](const Json& error, const Json&) {
        if (alive.expired()) return;
        if (ModelRequest::failed(error)) {
            attacking = false;
            return;
        }
        // Marks the next "fight_play_end" as belonging to this page.
        fightAsked = true;
        // The fight's own reply is not read; hit points, damage and rank come from this second
        // request.
        send("WORLDBOSS.refreshData", Json::object(), [this](const Json& reply) {
            currentHp = number(reply.value("currentHp", Json()));
            maxHp = number(reply.value("maxHp", Json()));
            showHp();
            showAttackInfo(reply.value("currentHarmValue", Json()), maxHp);
            if (rankView) rankView->loadInfo(reply);
            setText("rank_txt", logText(reply.value("rank", Json(""))));
        });
    });
}

// The prestige comes from the dispatcher's last fight result, the damage from lastHp, which
// onDataPush() stored. A result without "prestige" passes null on to the popup.
void WorldBossView::onFightPlayEnd(std::function<void()> next) {
    MainController* dispatcher = MainController::getInstance();
    const Json info = dispatcher ? dispatcher->getLastFightResult().first : Json();
    const Json award = info.is_object() ? info.value("award", Json()) : Json();
    lastAward = award.is_object() && award.contains("prestige") ? award["prestige"] : Json();
    const auto popup = BossAwardView::open(lastHp, lastAward);
    std::weak_ptr<bool> alive = alive_;
    // `next` runs even when the page is gone, so whoever waits for the end of the replay is
    // continued. `attacking` belongs to the page and is touched only while the page lives.
    popup->one("close", [this, alive, next] {
        if (!alive.expired()) attacking = false;
        if (next) next();
    });
}

void WorldBossView::onAuto() {
    // Without an account the VIP level counts as 0, which leads to the recharge dialog.
    const auto& account = app().user();
    const double vip = account ? number(account->field("vipLv")) : 0;
    if (vip < kAutoVip) {
        const auto dialog = DialogView::confirm(kVipText);
        dialog->one("confirm", [] {
            const auto& recharge = ScreenHooks::shared().openVipRecharge;
            if (recharge) {
                recharge();
            } else {
                printLog("WORLDBOSS", "VipView.showRecharge is not available yet");
            }
        });
        return;
    }
    // Sends the opposite of the current mode, but the mode shown is the one the reply confirms;
    // after a failed request it stays as it was.
    send("WORLDBOSS.openAutoFight", {{"open", currentAutomatic == 0 ? 1 : 0}}, [this](const Json& reply) {
        currentAutomatic = number(reply.value("automatic", Json())) == 1 ? 1 : 0;
        showAuto();
        if (currentAutomatic == 1 && lastTime == 0) attack();
    });
}

// Sets the cooldown and switches the page between waiting and ready. Any value but 0 gets one
// second more, so 30 is held as 31, while 0 stays 0 and means an attack is possible now.
void WorldBossView::setLastTime(const Json& seconds) {
    const double value = number(seconds);
    lastTime = value == 0 ? 0 : value + 1;
    setText("fight_cold_countDown", timeText(std::max(0.0, lastTime)));
    const auto attackButton = getNode<platform::ControlButton>("attack_btn");
    const auto reborn = getNode<platform::ControlButton>("reborn_btn");
    if (lastTime > 0) {
        enable(attackButton, false);
        showNode(attackButton, false);
        showNode(getNode("fight_cold"), true);
        enable(reborn, true);
    } else {
        // A negative rest is brought to exactly 0, since the callers test lastTime == 0 before
        // attacking.
        lastTime = 0;
        enable(attackButton, true);
        showNode(attackButton, true);
        showNode(getNode("fight_cold"), false);
        enable(reborn, false);
    }
}

// While time is left the grey picture stands in for the silver button; at 0 they change places.
// Negative input counts as 0.
void WorldBossView::setSurplusTime(const Json& seconds) {
    surplusTime = std::max(0.0, number(seconds));
    setText("remain_time", timeText(surplusTime));
    showNode(getNode("silver_gray"), surplusTime > 0);
    showNode(getNode("coin_btn"), surplusTime <= 0);
}

// remainTime is held in milliseconds, unlike the two other countdowns: 90000 is shown as 90
// seconds.
void WorldBossView::showTimes() {
    const std::string left = timeText(remainTime / 1000);
    setText("time", left);
    setText("open_time", left);
}

// Subtracts the time that really passed, not a fixed step, so after a gap of five seconds the
// countdowns drop by five.
void WorldBossView::tick() {
    const double now = wholeSeconds();
    const double elapsed = now - startTime;
    // Stored even when the clock was set back; that tick changes nothing, and the next one counts
    // from the new time.
    startTime = now;
    if (elapsed <= 0) return;
    if (remainTime > 0) {
        remainTime = std::max(0.0, remainTime - elapsed * 1000);
        showTimes();
    }
    if (opened && lastTime > 0) {
        lastTime -= elapsed;
        if (lastTime <= 0) {
            lastTime = 0;
            // Sent once per cooldown, because lastTime is now 0 and the test above fails on later
            // ticks. The attack button stays hidden until the reply reaches setLastTime().
            send("WORLDBOSS.revive", Json::object(), [this](const Json& reply) {
                setLastTime(reply.value("lasttime", Json()));
                if (currentAutomatic == 1 && lastTime == 0) attack();
            });
        }
        setText("fight_cold_countDown", timeText(lastTime));
    }
    if (surplusTime > 0) {
        surplusTime -= elapsed;
        // The silver inspire is back as the count reaches 0.
        if (surplusTime <= 0) setSurplusTime(0);
        setText("remain_time", timeText(surplusTime));
    }
}

void WorldBossView::listenPushes() {
    std::weak_ptr<bool> alive = alive_;
    // Turns a member function into a push handler that does nothing once the token is gone, so the
    // three handlers need no test of their own.
    const auto guarded = [this, alive](void (WorldBossView::*handler)(const Json&)) {
        return [this, alive, handler](BaseClass&, const Json& record) {
            if (!alive.expired()) (this->*handler)(record);
        };
    };
    ModelRequest::listen(statusPush_, "WORLDBOSS.changeWorldBossStatus", guarded(&WorldBossView::onStatusPush));
    ModelRequest::listen(dataPush_, "WORLDBOSS.refreshWorldBossData", guarded(&WorldBossView::onDataPush));
    ModelRequest::listen(harmPush_, "WORLDBOSS.callFromServer103", guarded(&WorldBossView::onHarmPush));
}

void WorldBossView::onStatusPush(const Json& record) {
    if (!present(record, "remainTime")) {
        printLog("WORLDBOSS", "WORLDBOSS.changeWorldBossStatus without remainTime: ignored");
        return;
    }
    remainTime = number(record["remainTime"]);
    // With -1 the cooldown neither counts down in tick() nor passes the lastTime == 0 tests, so
    // the old value starts no attack while the new state is being fetched.
    lastTime = -1;
    showTimes();
    send("WORLDBOSS.openActivityScene", Json::object(), [this](const Json& reply) { loadInfo(reply); });
}

void WorldBossView::onDataPush(const Json& record) {
    if (!present(record, "hp") || !present(record, "lasttime")) {
        printLog("WORLDBOSS", "WORLDBOSS.refreshWorldBossData without hp or lasttime: ignored");
        return;
    }
    // Kept in both modes, because the award popup shows it as the damage of the fight. The
    // figure's hit and the floating number below are for automatic mode only.
    lastHp = record["hp"];
    setLastTime(record["lasttime"]);
    if (currentAutomatic != 1) return;
    if (boss) {
        // The figure can be replaced by placeBoss() while the flash runs, so the callback holds it
        // weakly and returns to "Stand" only if it still exists.
        helper::flashNodePlay(*boss, "Damege", [weak = std::weak_ptr<DragonBonesNode>(boss)] {
            if (const auto b = weak.lock()) b->gotoAndPlay("Stand");
        });
    }
    const auto size = getContentSize();
    floatNumber("-" + logText(lastHp), {size.width / 2, size.height / 2}, 1.3);
}

void WorldBossView::onHarmPush(const Json& record) {
    if (!present(record, "harmValue")) {
        printLog("WORLDBOSS", "WORLDBOSS.callFromServer103 without harmValue: ignored");
        return;
    }
    // Lowers the displayed hit points without a request; the next reply overwrites them with the
    // server's value.
    currentHp -= number(record["harmValue"]);
    showHp();
    const auto size = getContentSize();
    // Gives a share from 0.30 to 0.70 in steps of a hundredth for random() between 0 and 1: 0.5
    // makes 50 / 100 = 0.5. The numbers thus scatter around the middle of the page.
    const auto fraction = [this] { return std::round(30 + random() * 40) / 100; };
    const double x = fraction();
    const double y = fraction();
    floatNumber("-" + logText(record["harmValue"]), {size.width * x, size.height * y}, 1);
}

void WorldBossView::floatNumber(const std::string& text, const platform::Vec2& at, double scale) {
    auto label = platform::LabelBMFont::create(text, "font/battle_red.fnt");
    label->setName("float_number");
    label->setPosition(at);
    label->setScale(scale);
    addChild(label, 10);
    // The label climbs 120 units in 1.2 seconds, fades during the second half and then removes
    // itself, so nothing has to keep track of it.
    label->runAction(platform::Sequence::create(
        {platform::MoveBy::create(0.6, {0, 60}),
         platform::Spawn::create({platform::MoveBy::create(0.6, {0, 60}), platform::FadeOut::create(0.6)}),
         platform::RemoveSelf::create()}));
}

void WorldBossView::floatFailure() {
    const auto place = getNode("silver_gray");
    auto label = helper::newLabel(kInspireFailed, 22, {0, 0}, "255,41,14");
    label->setName("inspire_failed");
    if (place) {
        // The position is valid only within the parent of silver_gray, so the label is added
        // there; the page itself is the fallback.
        label->setPosition(place->getPosition());
        if (auto* parent = place->getParent()) {
            parent->addChild(label, 10);
        } else {
            addChild(label, 10);
        }
    } else {
        addChild(label, 10);
    }
    label->runAction(platform::Sequence::create(
        {platform::MoveBy::create(0.5, {0, 50}),
         platform::Spawn::create({platform::MoveBy::create(0.5, {0, 50}), platform::FadeOut::create(0.5)}),
         platform::RemoveSelf::create()}));
}

void WorldBossView::onNodeEnter() {
    // A node action, started once the node is shared; it ends with the page.
    if (!ticking_) {
        // The page may enter the scene more than once; a second schedule would add another tick().
        ticking_ = true;
        NodeExt(*this).schedule([this] { tick(); }, kTick);
    }
    CCBView::onNodeEnter();
}

void WorldBossView::onNodeCleanup() {
    // Tells the server that the page is closing; no reply is awaited.
    ModelRequest::send("WORLDBOSS.closeActivityScene", Json::object());
    // Only this page's handlers go: the main city's listener of the same push stays.
    ModelRequest::stop(statusPush_);
    ModelRequest::stop(dataPush_);
    ModelRequest::stop(harmPush_);
    // Expires the weak copies held by requests, pushes and the award popup, so replies still under
    // way find the page gone.
    alive_ = nullptr;
    CCBView::onNodeCleanup();
}

}  // namespace qz
