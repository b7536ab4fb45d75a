/*
 * Runs the arena screen with its challenge, ranking and exchange tabs, which share one list. The
 * screen slides in and then asks ArenaModels to load; the "loaded" event stores the answer in
 * data, redraws the current tab and starts the countdown. Until then a tab handler goes no further
 * than its animation. Challenges and purchases go out through ArenaModels and come back as events:
 * "challenged" marks the next finished fight as this screen's own, and "exchanged" reopens the
 * exchange tab at the row just bought.
 */
#include "views/arena/ArenaView.h"

#include <cmath>

#include "controllers/MainController.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "models/ArenaModels.h"
#include "models/ModelRequest.h"
#include "models/RoleModels.h"
#include "platform/Clock.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/EaseOut.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/MoveTo.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Label.h"
#include "platform/scene/ScrollView.h"
#include "views/arena/ArenaExchangeItem.h"
#include "views/arena/ArenaItem.h"
#include "views/common/NumberSelectionBox.h"
#include "views/common/TableListView.h"
#include "views/common/WidgetArt.h"
#include "views/common/helper.h"
#include "views/fight/PVPResult.h"
#include "views/popups/PropsMiss.h"

namespace qz {

namespace {

constexpr auto number = &ModelRequest::number;

double wallSeconds() {
    return platform::wallClock().nowSeconds();
}

Json listOf(const Json& data, const char* key) {
    // A missing key or a value of another type becomes an empty array, so the list is loaded empty
    // and no caller has to check.
    const Json list = data.is_object() ? data.value(key, Json()) : Json();
    return list.is_array() ? list : Json::array();
}

// One item node in a cell of the list, its size taken from the item.
template <class T>
platform::NodePtr cellOf(const std::shared_ptr<T>& item) {
    auto cell = platform::Node::create();
    cell->setContentSize(item->getContentSize());
    cell->addChild(item);
    return cell;
}

}  // namespace

ArenaView::ArenaView(const Json& options)
    : ViewStatic(merge(
          options, {{"tabs", {"arena_challenge", "arena_charts", "arena_exchange"}}, {"alignment", "CENTER_TOP"}})) {
    // Each opening starts from an empty arena: the old records and listeners go.
    ArenaModels::destroyAll();
    loadCCB(kLayout);
    list = TableListView::replaceCCB(getNode<platform::ScrollView>("scrollview"));
    bind("arena_challenge", [this] { onArenaChallenge(); });
    bind("arena_charts", [this] { onArenaCharts(); });
    bind("arena_exchange", [this] { onArenaExchange(); });
    change("arena_challenge");
    // Has to follow destroyAll above, which would drop these listeners together with the old ones.
    bindEvents();
    startDecorations();
}

void ArenaView::bindEvents() {
    if (const auto role = RoleModels::curRole()) listenTo(*role, "update", [this] { showPrestige(); });
    auto& models = *ArenaModels::store();
    listenTo(models, "loaded", [this](const Args& args) {
        // The new data replaces the old as a whole, and only the tab in view is redrawn; the
        // others read data when they are opened.
        data = arg<Json>(args, 0, "loaded", "data");
        const std::string tab = getCurTab();
        if (tab == "arena_charts") {
            onArenaCharts();
        } else if (tab == "arena_exchange") {
            onArenaExchange();
        } else {
            onArenaChallenge();
        }
        // Without a surplusTime the value is 0, which clears the countdown text.
        updateTime(number(data.value("surplusTime", Json(0))));
    });
    listenTo(models, "exchanged", [this] {
        // Finds the 1-based row of the purchase by walking the records in the order in which
        // onArenaExchange lists them: the third record gives 3. With no match focus stays null and
        // the list is not scrolled.
        Json focus;
        int position = 0;
        for (const auto& record : ArenaModels::all()) {
            ++position;
            if (!exchangeRecord.is_null() && record->id() == exchangeRecord) focus = position;
        }
        change("arena_exchange");
        // change takes just the tab name, so the list is loaded here once more to pass the focus
        // on.
        onArenaExchange(focus);
    });
    listenTo(models, "challenged", [this] { fightAsked = true; });
    if (MainController* dispatcher = MainController::getInstance()) {
        listenTo(*dispatcher, "fight_play_end", [this](const Args& args) {
            // Only the replay of this screen's own challenge is answered here.
            if (!fightAsked) return;
            // Cleared before the answer, so one challenge accounts for one finished fight.
            fightAsked = false;
            onFightPlayEnd(arg<std::function<void()>>(args, 0, "fight_play_end", "next"));
        });
    }
}

void ArenaView::startDecorations() {
    const auto bob = [](const platform::NodePtr& node) {
        // The way down equals the way up; otherwise the node would drift a little with each
        // repetition.
        node->runAction(platform::RepeatForever::create(platform::Sequence::create(
            {platform::MoveBy::create(kBobTime, {0, kBob}), platform::MoveBy::create(kBobTime, {0, -kBob})})));
    };
    // An effect that fails with an Error is logged and comes back as null, so the screen opens
    // without it.
    const auto effect = [](platform::Node& node, const char* key) -> std::shared_ptr<platform::Sprite> {
        try {
            return helper::playVfxRepeatOn(node, key);
        } catch (const Error& e) {
            printLog("ARENA", "%s not shown: %s", key, std::string(e.what()));
            return nullptr;
        }
    };
    for (const char* name : {"left_crystal_sp", "right_crystal_sp"}) {
        const auto node = getNode(name);
        if (!node) continue;
        bob(node);
        if (const auto circle = effect(*node, "ARENA_BG_CIRCLE_VFX")) {
            const auto size = node->getContentSize();
            circle->setPosition({size.width / 2, size.height / 2});
        }
    }
    // Two fires behind the page, at its left and right edges.
    const auto size = getContentSize();
    if (const auto left = effect(*this, "ARENA_BG_FIRE_VFX")) {
        // Anchored at its right edge and placed at x 0, the fire lies outside the page and touches
        // its left side; the other one mirrors this at the page's width. The order of -1 puts both
        // behind the page's own children.
        left->setAnchorPoint({1, 0});
        left->setPosition({0, 0});
        left->setLocalZOrder(-1);
    }
    if (const auto right = effect(*this, "ARENA_BG_FIRE_VFX")) {
        right->setAnchorPoint({0, 0});
        right->setPosition({size.width, 0});
        right->setLocalZOrder(-1);
    }
}

void ArenaView::onNodeEnter() {
    // A node can enter more than once, for example when its scene comes back after a battle. The
    // two flags keep the slide and the schedule to the first time.
    if (!entered_) {
        entered_ = true;
        // Slides down from above on the next frame; the arena loads once it is in place.
        const platform::Vec2 place = getPosition();
        setPosition({place.x, (1 - getAnchorPoint().y) * getContentSize().height});
        NodeExt(*this).performWithDelay(
            [this, place] {
                runAction(platform::Sequence::create(
                    {platform::EaseOut::create(platform::MoveTo::create(kSlideIn, place), kSlideRate),
                     platform::CallFunc::create([this] {
                         // Limits the request made after the slide to one. onFightPlayEnd reloads
                         // without looking at this flag.
                         if (loaded) return;
                         loaded = true;
                         ArenaModels::load();
                     })}));
            },
            0);
    }
    if (!ticking_) {
        ticking_ = true;
        NodeExt(*this).schedule([this] { tick(); }, kTick);
    }
    ViewStatic::onNodeEnter();
}

void ArenaView::setText(const char* outlet, const std::string& text) {
    if (const auto label = getNode<platform::Label>(outlet)) label->setString(text);
}

void ArenaView::showPrestige() {
    const auto role = RoleModels::curRole();
    setText("prestige_txt", role ? WidgetArt::text(role->field("prestige")) : "");
}

void ArenaView::onArenaChallenge() {
    runAnimation("challenge");
    if (data.is_null()) return;
    setText("energy_txt", WidgetArt::text(GameConfig::shared().value("SYS_ARENA_ENERGY")));
    const Json rivals = listOf(data, "rivals");
    // A 1-based row, with 0 meaning that the player is not in the list: an own entry at index 4
    // gives 5.
    int own = 0;
    for (std::size_t i = 0; i < rivals.size(); ++i)
        if (rivals[i].value("isMe", false)) own = static_cast<int>(i) + 1;
    if (!list) return;
    list->load(rivals, [this](const Json& row, int, platform::TableView&) {
        auto item = CCBLayer::create<ArenaItem>(row, "challenge");
        // The player's own row loses its button, so it cannot be challenged.
        if (row.value("isMe", false)) {
            if (const auto button = item->getNode("challenge_btn")) button->setVisible(false);
        }
        item->bind("on_challenge", [this](const Args& args) { onChallengeTap(arg<Json>(args, 0)); });
        return cellOf(item);
    });
    if (own > 0) {
        // The scroll waits for the next frame. The list is held weakly, so the scroll lapses if
        // the list is gone by then.
        std::weak_ptr<TableListView> weak = list;
        NodeExt(*this).performWithDelay(
            [weak, own] {
                if (const auto l = weak.lock()) l->focusCell(own);
            },
            0);
    }
}

void ArenaView::onChallengeTap(const Json& row) {
    const double energy = number(GameConfig::shared().value("SYS_ARENA_ENERGY"));
    const Json ranking = row.value("ranking", Json());
    // The challenge is sent from the callback given to PropsMiss::power, not from here. It
    // captures the ranking alone and so does not depend on this screen still being open.
    PropsMiss::power(energy, [ranking] { ArenaModels::challengeRole(ranking); });
}

void ArenaView::onArenaCharts() {
    runAnimation("ranking");
    if (data.is_null()) return;
    setText("energy_txt", WidgetArt::text(GameConfig::shared().value("SYS_ARENA_ENERGY")));
    if (!list) return;
    list->load(listOf(data, "peakers"), [](const Json& row, int, platform::TableView&) {
        auto item = CCBLayer::create<ArenaItem>(row, "ranking");
        item->bind("on_ranking", [](const Args& args) {
            const Json peaker = arg<Json>(args, 0);
            // An entry counts as an NPC when it has a baseNpcId that is not null; the flag travels
            // with the id to whoever shows the team.
            const bool npc = peaker.contains("baseNpcId") && !peaker["baseNpcId"].is_null();
            app().emit("viewTeam", peaker.value("role.id", Json(0)), npc);
        });
        return cellOf(item);
    });
}

void ArenaView::onArenaExchange(const Json& focus) {
    runAnimation("exchange");
    if (data.is_null()) return;
    setText("ranking_txt", WidgetArt::text(data.value("ranking", Json())));
    showPrestige();
    if (!list) return;
    Json rows = Json::array();
    // The goods come from the ArenaModels records, not from data, which supplies only the ranking
    // on this tab.
    for (const auto& record : ArenaModels::all()) rows.push_back(record->attributes());
    list->load(rows, [this](const Json& row, int, platform::TableView&) {
        const Json reward = row.value("reward", Json());
        // Mercenary rewards use the item's "person" mode, the rest its plain one.
        const bool person = reward.is_object() && reward.value("type", "") == "mercenary";
        auto item = CCBLayer::create<ArenaExchangeItem>(row, person ? "person" : "");
        item->bind("show_info", [](const Args& args) {
            const Json goods = arg<Json>(args, 0).value("reward", Json());
            if (!goods.is_object()) return;
            static const Json kEvents = {{"nature", "showNatureInfo"},
                                         {"treasure", "showTreasureInfo"},
                                         {"equip", "showEquipInfo"},
                                         {"mercenary", "showGuardInfo"}};
            const std::string type = goods.value("type", "");
            // Goods of a type outside the table have no info popup, and a tap on them does
            // nothing.
            if (kEvents.contains(type)) app().emit(kEvents[type].get<std::string>(), goods);
        });
        item->bind("on_exchange", [this](const Args& args) { onExchangeTap(arg<Json>(args, 0)); });
        return cellOf(item);
    });
    // focus counts rows from 1, and the scroll must come after load has given the list its new
    // rows.
    if (focus.is_number()) list->focusCell(static_cast<int>(number(focus)), true);
}

void ArenaView::onExchangeTap(const Json& row) {
    Json options = {{"unitName", "prestige"}, {"unitPrice", row.value("price", Json(1))}};
    // The same precedence as in ArenaExchangeItem::limitOf, so the box agrees with the row:
    // day_times 3 and life_times 10 allow 3. With neither key maxNum is left out.
    if (row.contains("day_times") && !row["day_times"].is_null()) {
        options["maxNum"] = row["day_times"];
    } else if (row.contains("life_times") && !row["life_times"].is_null()) {
        options["maxNum"] = row["life_times"];
    }
    const Json id = row.value("id", Json());
    std::weak_ptr<ArenaView> weak = std::static_pointer_cast<ArenaView>(shared_from_this());
    NumberSelectionBox::createWithMask(options, [weak, id](int count) {
        // Looked up again by id because the records may have changed while the box was open; if
        // this one is gone, the purchase is dropped.
        const auto record = ArenaModels::exists(id);
        if (!record) return;
        // Stored before the exchange is sent, since the "exchanged" listener needs it to find the
        // row.
        if (const auto view = weak.lock()) view->exchangeRecord = id;
        record->exchange(count);
    });
}

void ArenaView::onFightPlayEnd(std::function<void()> next) {
    MainController* dispatcher = MainController::getInstance();
    const auto [info, lottery] = dispatcher ? dispatcher->getLastFightResult() : std::pair<Json, Json>();
    // Refreshes the arena while the result is on show; its "loaded" event redraws the tab
    // underneath. The fight's continuation waits until the result is closed.
    ArenaModels::load();
    openResult({{"type", "arena"}, {"lottery", lottery}, {"info", info}}, [next](bool again) {
        // Bound before the continuation: its return to the city may release the scene at once.
        MainController* current = MainController::getInstance();
        // The rematch is not asked for until the old fight view has been released, and the
        // listener serves one time only.
        if (again && current) current->one("fight_view_released", [] { ArenaModels::challengeRole(); });
        if (next) next();
    });
}

void ArenaView::openResult(const Json& options, std::function<void(bool again)> onClose) {
    const auto dialog = PVPResult::createView(options);
    // "close" carries true when the player asked to go again; without it, false.
    dialog->one("close", [onClose](const Args& args) { onClose(!args.empty() && arg<bool>(args, 0)); });
}

void ArenaView::updateTime(double seconds) {
    // Drops the fraction and turns negative input into 0: 90.7 becomes 90.
    countdown = seconds > 0 ? std::floor(seconds) : 0;
    countStart = wallSeconds();
    showCountdown();
}

double ArenaView::remaining() const {
    // Whole seconds of wall clock since the start, so the count keeps time while a battle scene
    // covers the screen and its ticks stop.
    return std::max(0.0, countdown - std::floor(wallSeconds() - countStart));
}

void ArenaView::tick() {
    if (countdown <= 0) return;
    // Setting countdown to 0 makes showCountdown blank the text once; later ticks return at the
    // line above until updateTime starts a new count.
    if (remaining() <= 0) countdown = 0;
    showCountdown();
}

void ArenaView::showCountdown() {
    setText("cd_txt", countdown > 0 ? formatDate(remaining()) : "");
}

void ArenaView::onNodeCleanup() {
    // With data null a late tab change stops after its animation, and with countdown 0 a late tick
    // does nothing.
    data = nullptr;
    countdown = 0;
    ViewStatic::onNodeCleanup();
}

}  // namespace qz
