/*
 * Runs the main city screen: it builds the layout and the buildings from `zhucheng` rows, keeps
 * badges, countdowns and the status bar current, and turns taps into screen openings. Data arrives
 * as session replies, server pushes and model or app events, and nearly all of it ends in showing
 * an outlet or putting a dot on a building's board. Buildings live in `buildings_`; taps and the
 * unlock queue refer to them by index, so that list must keep its order once filled. A level-up
 * queues newly opened buildings, and a separate event plays their show one at a time. Bulletins
 * pass through a sorted queue and are drawn in whichever scene is running, so they go on after the
 * city is left.
 */
#include "scenes/MainScene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "controllers/MainController.h"
#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Config.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/NodeExt.h"
#include "lib/SceneFactory.h"
#include "lib/Session.h"
#include "models/AstrologyModels.h"
#include "models/ChatModels.h"
#include "models/DestinyModels.h"
#include "models/EmbattleModels.h"
#include "models/FairyModels.h"
#include "models/GuardModels.h"
#include "models/MailModels.h"
#include "models/PackageModels.h"
#include "models/RoleModels.h"
#include "models/ShopModels.h"
#include "models/UserModels.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/actions/Actions.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/LayerColor.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/scene/RichText.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/skeleton/WorldClock.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/EventListenerTouchOneByOne.h"
#include "scenes/FunctionBtns.h"
#include "sdk/ClientInfo.h"
#include "sdk/Utils.h"
#include "views/CCBLayer.h"
#include "views/DialogView.h"
#include "views/FeatureBgView.h"
#include "views/ScreenHooks.h"
#include "views/ScreenOpeners.h"
#include "views/ZOrderConfig.h"
#include "views/common/ColorUtil.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/TeamView.h"
#include "views/common/helper.h"
#include "views/shared/ArticleInfoView.h"
#include "views/shared/NoticeView.h"
#include "views/shared/RoleInfoView.h"

namespace qz {

namespace {

// Marks the move that pulls the city back from its border, so a new drag or a new snap can stop
// that one action and leave the city's other actions running.
constexpr int kSnapTag = 0x5a50;

using Entry = void (MainScene::*)();

// The entries by the name a `zhucheng` row gives ("ShowArena" for onShowArena). A fixed table: a
// row never names an arbitrary method.
const std::map<std::string, Entry>& entries() {
    static const std::map<std::string, Entry> table = {
        {"ShowLevelChapter", &MainScene::onShowLevelChapter},
        {"ShowArena", &MainScene::onShowArena},
        {"ShowWorldBoss", &MainScene::onShowWorldBoss},
        {"ShowEvent", &MainScene::onShowEvent},
        {"ShowTake", &MainScene::onShowTake},
        {"ShowAstrology", &MainScene::onShowAstrology},
        {"ShowGift", &MainScene::onShowGift},
        {"ShowSecretShop", &MainScene::onShowSecretShop},
        {"ShowShop", &MainScene::onShowShop},
        {"ShowDestiny", &MainScene::onShowDestiny},
        {"ShowRefining", &MainScene::onShowRefining},
        {"ShowMail", &MainScene::onShowMail},
        {"ShowFairy", &MainScene::onShowFairy},
        {"ShowPackage", &MainScene::onShowPackage},
        {"ShowOnlineAward", &MainScene::onShowOnlineAward},
        {"ShowPayGift", &MainScene::onShowPayGift},
        {"ShowTask", &MainScene::onShowTask},
        {"AddCoin", &MainScene::onAddCoin},
        {"ShowRoleInfo", &MainScene::onShowRoleInfo},
        {"ShowHero", &MainScene::onShowHero},
    };
    return table;
}

// Renders a JSON value for a label or a log line. Whole numbers lose their fraction, since JSON
// numbers may arrive as doubles: 12.0 gives "12", while 2.5 keeps its decimals through `dump`.
// Null gives "0", which is why `refreshStatus` treats an icon of "0" as no icon.
std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) {
        const double v = value.get<double>();
        if (std::isfinite(v) && v == std::floor(v)) return std::to_string(static_cast<long long>(v));
        return value.dump();
    }
    return value.is_null() ? "0" : value.dump();
}

// A field that is missing or does not convert counts as 0. The object test comes first because
// `value` throws on JSON that is not an object.
double numberIn(const Json& record, const char* name) {
    if (!record.is_object()) return 0;
    return TableMetaHelper::numberOf(record.value(name, Json())).value_or(0);
}

// "sx,sy", "s" or a number; anything else is scale 1.
std::pair<double, double> scaleOf(const Json& row) {
    const Json value = row.value("scale", Json());
    if (value.is_number()) return {value.get<double>(), value.get<double>()};
    if (!value.is_string()) return {1, 1};
    const std::string text = value.get<std::string>();
    const auto comma = text.find(',');
    // Without a comma, `find` gives npos and `substr` takes the whole text, so "0.5" becomes 0.5
    // on both axes. "0.8,1.2" splits into x 0.8 and y 1.2. If either half fails to convert, both
    // fall back to 1, so a row is not stretched on one axis alone.
    const auto x = TableMetaHelper::numberOf(Json(text.substr(0, comma)));
    const auto y = comma == std::string::npos ? x : TableMetaHelper::numberOf(Json(text.substr(comma + 1)));
    if (!x || !y) {
        printLog("MAIN", "building %s: scale \"%s\" is no scale, 1 is used", textOf(row.value("id", Json())), text);
        return {1, 1};
    }
    return {*x, *y};
}

// A field of another type reads as empty, so callers need one `empty()` test for both absent and
// unusable text.
std::string textField(const Json& row, const char* name) {
    const Json value = row.value(name, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
}

// With no role loaded the level is 0, so each building whose `locked` is above 0 counts as closed.
double roleLevel() {
    const auto role = RoleModels::curRole();
    return role ? TableMetaHelper::numberOf(role->field("level")).value_or(0) : 0;
}

platform::FiniteTimeActionPtr sequence(std::vector<platform::FiniteTimeActionPtr> steps) {
    return platform::Sequence::create(std::move(steps));
}

}  // namespace

// One set of hooks for the whole program, created on first use. Its rules are `std::function`
// objects that may be empty, so the badge methods test a rule before calling it.
MainScene::Hooks& MainScene::hooks() {
    static Hooks h;
    return h;
}

void MainScene::registerScene() {
    SceneFactory::registerScene(kName, [](const Json& params) -> platform::ScenePtr { return make(params); });
}

// The scene is entered before the toolbar and the float bar are requested from the SDK.
void MainScene::show() {
    app().enterScene(kName);
    Utils& sdk = Utils::shared();
    sdk.createToolBar();
    sdk.showFloatBar();
}

// `build` runs after construction because it hands out `weakSelf()`. `shared_from_this` works only
// once a `shared_ptr` owns the object, so the same work in the constructor would throw.
std::shared_ptr<MainScene> MainScene::make(const Json& options) {
    auto scene = BaseScene::create<MainScene>(options);
    scene->build();
    return scene;
}

// Finds the hub through the app's weak `mainScene`, which `onNodeEnter` sets and `onNodeExit`
// clears. The result is null while another scene is on stage, even if this object still exists.
std::shared_ptr<MainScene> MainScene::current() {
    const auto app = App::current();
    return app ? std::dynamic_pointer_cast<MainScene>(app->mainScene.lock()) : nullptr;
}

MainScene::MainScene(const Json& options) : BaseScene(options) {}

// The `listenTo` handlers capture a plain `this`, so they have to be dropped before the object
// goes.
MainScene::~MainScene() {
    stopListening();
}

// For callbacks that can outlive the hub, such as session replies and scheduled calls. They lock
// it first and do nothing if the hub is gone, and holding it weakly means a pending reply does not
// keep the scene alive.
std::weak_ptr<MainScene> MainScene::weakSelf() {
    return std::static_pointer_cast<MainScene>(shared_from_this());
}

// May return null, both before the layout is loaded and for a name the layout lacks, so callers
// test the result.
platform::NodePtr MainScene::outlet(const std::string& name) const {
    return ccb_ ? ccb_->getNode(name) : nullptr;
}

// An outlet that is not there is skipped in silence, so callers can set a prompt without checking
// the layout.
void MainScene::setShown(const std::string& name, bool shown) const {
    if (const auto node = outlet(name)) node->setVisible(shown);
}

// Relies on the names `buildCity` gives: the board of "ShowMail" is the city's child
// "ShowMail-board". Until `buildCity` has run there is no such child and the result is null.
platform::NodePtr MainScene::board(const std::string& system) const {
    return city_ ? city_->getChildByName(system + "-board") : nullptr;
}

// The order of the steps matters. The layout comes first because each step looks up its outlets,
// label widths are measured before any text is set, and badges come after `buildCity` because a
// dot needs a board to sit on.
void MainScene::build() {
    ccb_ = CCBLayer::create<CCBLayer>();
    ccb_->loadCCB(kLayout);
    addChild(ccb_, ZOrderConfig::Main);
    city_ = ccb_->getNode("city");
    // The city node is the one outlet the scene cannot do without: buildings, drag and taps use it
    // without a further test. The other outlets may be absent.
    if (!city_) throw Error(format("%s has no outlet \"city\"", kLayout));
    btns_ = ccb_->getNode<FunctionBtns>("btns");
    outBorder_ = 0;

    setupNotices();
    setupButtons();
    setupRequests();
    setupStatusBar();
    setupDrag();
    if (const auto name = ccb_->getNode<platform::Label>("username_txt")) {
        // The width drawn in the layout is the limit for the name. It is read before the first
        // `setString`, because afterwards the label's size follows its text.
        nameWidth_ = name->getContentSize().width;
        if (const auto role = RoleModels::curRole())
            display::setStringWithWidthLimit(*name, textOf(role->field("name")), nameWidth_);
    }
    // Kept for the same reason as the name's width: `refreshStatus` rewrites this label on each
    // run and needs the original limit.
    if (const auto power = ccb_->getNode<platform::Label>("strength_txt")) powerWidth_ = power->getContentSize().width;
    refreshStatus();
    // The status bar is polled: role, user and formation values are read again at each interval,
    // with no change event involved.
    NodeExt(*this).schedule([this] { refreshStatus(); }, kStatusRefresh);
    buildCity();
    printLog("MAIN", "ChatView is not available yet: the city has no chat drawer");
    setupBadges();
    setupAppEvents();

    ViewStaticBase::centre(*ccb_);
    if (const auto app = App::current()) {
        if (const auto cloud = app->getCloudEffect()) {
            // The cloud is one node lent by the app and may still hang in the previous scene. It
            // must leave that parent before it can be added here; passing false skips the cleanup,
            // so the node can be used again.
            if (cloud->getParent()) cloud->getParent()->removeChild(cloud, false);
            addChild(cloud, ZOrderConfig::CloudEffect);
            if (auto anim = std::dynamic_pointer_cast<DragonBonesNode>(cloud->getChildByName("anim")))
                anim->gotoAndPlay("Open");
            platform::Node* raw = cloud.get();
            // After one second the cloud is taken off again, once more without cleanup. The parent
            // is looked up when the timer fires, because by then the node may have been moved or
            // detached.
            NodeExt(*this).performWithDelay(
                [raw] {
                    if (raw->getParent()) raw->getParent()->removeChild(raw->shared_from_this(), false);
                },
                1);
        }
    }
}

// --- notices ---------------------------------------------------------------------------------------

void MainScene::setupNotices() {
    // The package prompt has a starting value from the model. The pray prompt gets its first value
    // from the server's reply in `onGetPrayState`; after that, app events switch both.
    setShown("package_prompt", PackageModels::isNeedPrompt());
    App& a = app();
    listenTo(a, "package_prompt", [this] { setShown("package_prompt", true); });
    listenTo(a, "cancel_package_prompt", [this] { setShown("package_prompt", false); });
    listenTo(a, "pray_prompt", [this] { setShown("pray_prompt", true); });
    listenTo(a, "cancel_pray_prompt", [this] { setShown("pray_prompt", false); });
}

void MainScene::setupButtons() {
    // Binds a button to a member entry, and leaves out names the layout does not have. The handler
    // may capture `this` because `ccb_` is a child of this scene.
    const auto on = [this](const char* name, void (MainScene::*entry)()) {
        if (!outlet(name)) return;
        ccb_->setHandler(name, [this, entry](BaseClass&, platform::Node&) { (this->*entry)(); });
    };
    on("world_btn", &MainScene::onShowWorldBoss);
    on("event_btn", &MainScene::onShowEvent);
    on("luxury_gift_btn", &MainScene::onShowPackage);
    on("online_gift_btn", &MainScene::onShowOnlineAward);
    on("firstpay_gift_btn", &MainScene::onShowPayGift);
    on("task_btn", &MainScene::onShowTask);
    on("add_coin_btn", &MainScene::onAddCoin);
    on("vip_btn", &MainScene::onAddCoin);

    Utils& sdk = Utils::shared();
    // The SDK answers in JSON, so the comparison wants an exact `true`: a null or the number 1
    // leaves the button hidden. The channel name must match as well.
    const bool userCenter = sdk.isSupportUserCenter() == Json(true) && ClientInfo::shared().channelName() == "PP";
    setShown("ppUserCenter_btn", userCenter);
    if (userCenter)
        ccb_->setHandler("ppUserCenter_btn", [](BaseClass&, platform::Node&) { Utils::shared().showUserCenter(); });
    // The developer panel sends raw commands: only a DEBUG build shows it.
    const bool debug = config().DEBUG;
    setShown("debug_btn", debug);
    if (debug) ccb_->setHandler("debug_btn", [](BaseClass&, platform::Node&) { ScreenOpeners::open("DebugView"); });
}

void MainScene::setupRequests() {
    askBossStatus();
    if (Session* session = Session::current()) {
        const std::weak_ptr<MainScene> self = weakSelf();
        // The push is used as a signal only. Its payload is ignored and the status is asked for
        // again, so there is one path, `onGetBossTime`, that sets the countdown. The returned
        // handle is kept for `onNodeCleanup`.
        bossPush_ = session->listenServiceEvent("WORLDBOSS.changeWorldBossStatus", [self](BaseClass&, const Json&) {
            if (const auto hub = self.lock()) hub->askBossStatus();
        });
        taskPush_ = session->listenServiceEvent("TASK.callFromServer100", [self](BaseClass&, const Json& record) {
            const auto hub = self.lock();
            if (!hub) return;
            const Json status = record.is_object() ? record.value("status", Json()) : Json();
            if (!status.is_number()) {
                printLog("MAIN", "TASK.callFromServer100: no number in status");
                return;
            }
            // A status of 1 shows the task prompt and any other number hides it. A record without
            // a number changes nothing.
            hub->setShown("task_prompt", status.get<double>() == 1);
        });
    }
    NodeExt(*this).schedule([this] { tickCountDowns(); }, kCountDownTick);
    if (Session* session = Session::current()) {
        const std::weak_ptr<MainScene> self = weakSelf();
        session->send("PROSTRATE.prostrateUI", Json::object(), [self](const Json& error, const Json& reply) {
            if (const auto hub = self.lock()) hub->onGetPrayState(error, reply);
        });
        session->send("TASK.getRoleDailyTask", Json::object(), [self](const Json& error, const Json& reply) {
            if (const auto hub = self.lock()) hub->onGetDailyTask(error, reply);
        });
    }
    // Events for boards are subscribed here before the boards exist. One that fires before
    // `buildCity` finds no board and is lost, which is why `buildCity` ends with its own call to
    // `showAstrologyDot`.
    listenTo(*AstrologyModels::store(), "onAstrologyNumChange", [this] { showAstrologyDot(); });
    App& a = app();
    listenTo(a, "destiny_prompt", [this] { dot("ShowDestiny", true, display::TOP_RIGHT); });
    listenTo(a, "cancel_destiny_prompt", [this] { dot("ShowDestiny", false, display::TOP_RIGHT); });
    listenTo(a, "shop_attention", [this] {
        const auto row = TableMetaHelper::getRowByField("zhucheng", "ShowShop", "system");
        // The shop's dot obeys the same level as its building, so a closed shop does not draw
        // attention. With no row or no number the bound is 0 and the dot is shown. Turning the dot
        // off needs no such test.
        const double locked = row ? TableMetaHelper::numberOf(row->value("locked", Json())).value_or(0) : 0;
        if (roleLevel() >= locked) dot("ShowShop", true, display::TOP_RIGHT);
    });
    listenTo(a, "onShopTimeChange", [this] { dot("ShowShop", false, display::TOP_RIGHT); });

    const auto role = RoleModels::curRole();
    // A number in `surplusTime`, even 0, means there is an online gift to show. Without one the
    // gift stays hidden and no timer is started.
    const bool online = role && role->field("surplusTime").is_number();
    setShown("online_gift", online);
    if (online) {
        // Called once directly so that the label is right at once and does not wait for the first
        // interval.
        tickOnline();
        NodeExt(*this).schedule([this] { tickOnline(); }, kOnlineTick);
    }
}

// Asks for the world boss state, with at most one question under way. Three paths lead here: the
// first build, the server's push and a countdown that ran out. When they coincide, the later calls
// return without sending.
void MainScene::askBossStatus() {
    Session* session = Session::current();
    if (!session || bossInFlight_) return;
    bossInFlight_ = true;
    const std::weak_ptr<MainScene> self = weakSelf();
    session->send("WORLDBOSS.serachStatus", Json::object(), [self](const Json& error, const Json& reply) {
        if (const auto hub = self.lock()) {
            // Cleared before the reply is examined, so a failed or malformed answer does not block
            // the next question.
            hub->bossInFlight_ = false;
            hub->onGetBossTime(error, reply);
        }
    });
}

namespace {

// The reply's number field, or nothing after a line naming the service and the field.
std::optional<double> replyNumber(const Json& reply, const char* service, const char* field) {
    const Json value = reply.is_object() ? reply.value(field, Json()) : Json();
    // A number written as text is refused here, unlike in the table helpers: replies must carry
    // real JSON numbers.
    if (!value.is_number()) {
        printLog("MAIN", "%s: the reply has no number in %s", service, field);
        return std::nullopt;
    }
    return value.get<double>();
}

// The error argument counts as "no error" when it is null or false. Any other value, even 0 or an
// empty string, is a failure.
bool failed(const Json& error) {
    return !(error.is_null() || error == Json(false));
}

// Whole seconds of wall time. The countdowns store such a stamp and subtract it from a later one,
// so spans are counted in full seconds.
std::int64_t wallSeconds() {
    return static_cast<std::int64_t>(std::floor(platform::wallClock().nowSeconds()));
}

}  // namespace

// Takes the boss state from two sources, the status request and the reply to `onShowWorldBoss`.
// Both numbers must be present before anything changes, so a broken reply leaves the display as it
// was.
void MainScene::onGetBossTime(const Json& error, const Json& reply) {
    if (failed(error)) return;
    const char* service = "WORLDBOSS.serachStatus";
    const auto status = replyNumber(reply, service, "status");
    const auto remain = replyNumber(reply, service, "remainTime");
    if (!status || !remain) return;
    // Status 2 means the boss is open: the prompt replaces the countdown. With any other status
    // the countdown is shown.
    const bool open = *status == 2;
    setShown("world_boss_count_down", !open);
    setShown("boss_prompt", open);
    worldBossCountDown_ = *remain;
    // The remaining time is in milliseconds while this stamp is in seconds. The two must be set
    // together, since `tickCountDowns` subtracts the time passed since the stamp.
    startTime_ = wallSeconds();
    if (const auto label = ccb_->getNode<platform::Label>("world_boss_count_down"))
        helper::setTimeString(*label, std::max(0.0, worldBossCountDown_));
}

void MainScene::onGetPrayState(const Json& error, const Json& reply) {
    if (failed(error)) return;
    const char* service = "PROSTRATE.prostrateUI";
    const auto next = replyNumber(reply, service, "nextTime");
    const auto now = replyNumber(reply, service, "ctime");
    const auto status = replyNumber(reply, service, "status");
    const auto counts = replyNumber(reply, service, "counts");
    if (!next || !now || !status || !counts) return;
    startTime2_ = wallSeconds();
    // Both times come from the server, so a wrong device clock does not shift the wait. With
    // `nextTime` 1000000 and `ctime` 940000, 60000 ms remain, one minute. A time already past
    // gives 0, which the next tick turns into the prompt.
    prayCountDown_ = std::max(0.0, *next - *now);
    // Shown only for status 2 with no counts left: status 2 and counts 0 shows it, while status 2
    // and counts 1, or status 1 and counts 0, hides it.
    setShown("pray_prompt", !(*status != 2 || *counts > 0));
}

void MainScene::onGetDailyTask(const Json& error, const Json& reply) {
    if (failed(error)) return;
    const Json list = reply.is_object() ? reply.value("dailyAwardList", Json()) : Json();
    if (!list.is_array()) {
        printLog("MAIN", "TASK.getRoleDailyTask: the reply has no list in dailyAwardList");
        return;
    }
    // One entry whose state equals 1 is enough. An empty list hides the prompt, and entries that
    // are not objects are passed over.
    const bool ready = std::any_of(list.begin(), list.end(), [](const Json& entry) {
        return entry.is_object() && entry.value("state", Json()) == Json(1);
    });
    setShown("task_prompt", ready);
}

// Both countdowns are driven by the wall clock and not by the number of ticks, so a late or
// skipped tick is made up for by the next one.
void MainScene::tickCountDowns() {
    const std::int64_t clock = wallSeconds();
    if (worldBossCountDown_ > 0) {
        // A clock set back counts nothing rather than a negative span.
        const std::int64_t elapsed = std::max<std::int64_t>(0, clock - startTime_);
        // The stamp moves with each tick, so the same second is not subtracted twice. It also
        // moves when the clock was set back, and counting goes on from the new time.
        startTime_ = clock;
        // Seconds become milliseconds here. With 5000 ms left and 7 seconds passed the result is
        // -2000, which is set to 0 and leads to a new question about the boss.
        worldBossCountDown_ -= static_cast<double>(elapsed) * 1000;
        if (worldBossCountDown_ <= 0) {
            worldBossCountDown_ = 0;
            Session* session = Session::current();
            // The server decides whether the boss is open; running out locally does not open it.
            // At 0 this block is idle until a reply brings a new time.
            if (session && session->isConnected()) askBossStatus();
        }
        if (const auto label = ccb_->getNode<platform::Label>("world_boss_count_down"))
            helper::setTimeString(*label, worldBossCountDown_);
    }
    // Here 0 still counts as running, unlike for the boss, so that a wait that was already over
    // when the reply came shows its prompt on the next tick.
    if (prayCountDown_ >= 0) {
        const std::int64_t elapsed = std::max<std::int64_t>(0, clock - startTime2_);
        startTime2_ = clock;
        prayCountDown_ -= static_cast<double>(elapsed) * 1000;
        if (prayCountDown_ <= 0) {
            setShown("pray_prompt", true);
            // The value -1 marks the wait as done. Left at 0, the block would run on each tick and
            // show the prompt again after an event had hidden it.
            prayCountDown_ = -1;
        }
    }
}

// Reads the remaining seconds from the role at each tick and does not count down itself. The label
// helper takes milliseconds, hence the factor 1000: 90 seconds are passed as 90000. At 0 or below
// the prompt appears.
void MainScene::tickOnline() {
    const auto role = RoleModels::curRole();
    if (!role) return;
    const Json left = role->field("surplusTime");
    if (!left.is_number()) return;
    const double seconds = left.get<double>();
    if (const auto label = ccb_->getNode<platform::Label>("count_down")) helper::setTimeString(*label, seconds * 1000);
    setShown("online_prompt", seconds <= 0);
}

// Sets or clears the mark on a building's board. Systems without a board, because the table has no
// such row or the city is not built yet, are ignored.
void MainScene::dot(const std::string& system, bool on, int anchor) {
    const auto node = board(system);
    if (!node) return;
    if (on) {
        app().showNotation(node, anchor);
    } else {
        app().hideNotation(node);
    }
}

void MainScene::showAstrologyDot() {
    const Json& n = AstrologyModels::counter("astrologyNum");
    if (!n.is_number()) return;  // unset: nothing changes
    dot("ShowAstrology", n.get<double>() > 0, display::TOP_RIGHT);
}

void MainScene::showMailDot() {
    // With no rule installed the dot is switched off, not left as it was. The `change` event of
    // the mail store runs this again.
    const auto& rule = hooks().mailHavePrompt;
    dot("ShowMail", rule && rule(), display::CENTER_RIGHT);
}

void MainScene::showFairyDot() {
    const auto& rule = hooks().fairiesHavePrompt;
    dot("ShowFairy", rule && rule(), display::CENTER_RIGHT);
}

// Takes the first-payment button away and lets the online gift move into its place. It can run
// twice, from the event and from the stored status; the second run finds no outlet and returns.
void MainScene::movePayGift() {
    const auto button = outlet("firstpay_gift_btn");
    if (!button || !button->getParent()) return;  // already gone
    // The position is copied while the button still stands in the layout.
    if (const auto gift = outlet("online_gift")) gift->setPosition(button->getPosition());
    // The layout's own entry is removed as well as the node, so later lookups of this name find
    // nothing. The local `button` keeps the node alive between the two removals.
    ccb_->removeNode("firstpay_gift_btn");
    if (auto* parent = button->getParent()) parent->removeChild(button, true);
}

void MainScene::setupBadges() {
    // The first state is drawn here, and the listeners below only react to changes. The scene may
    // be built long after the models were filled, so waiting for an event would leave the dots
    // out.
    showMailDot();
    showFairyDot();
    listenTo(*MailModels::store(), "change", [this] { showMailDot(); });
    // The hook supplies the models whose changes can affect the fairy dot, so this scene need not
    // know them. Null pointers in that list are skipped.
    if (const auto& models = hooks().fairiesPromptModels) {
        for (EventSource* model : models())
            if (model) listenTo(*model, "change", [this] { showFairyDot(); });
    }
    listenTo(*FairyModels::store(), "refresh", [this] {
        const auto& rule = hooks().fairiesHavePrompt;
        // A refresh can only clear the dot, not set it; it is set through the `change` events
        // above.
        if (!(rule && rule())) dot("ShowFairy", false, display::TOP_RIGHT);
    });
    listenTo(*PackageModels::store(), "no_online_award", [this] { setShown("online_gift", false); });
    listenTo(*ChatModels::store(), "receivedBulletin", [this](BaseClass&, const Args& a) {
        const std::string text = arg<std::string>(a, 0, "receivedBulletin", "text");
        // The type is optional, and a missing or unreadable one becomes 0. Since the queue sorts
        // by ascending type, such a bulletin goes ahead of those with a positive type.
        const auto type = a.size() > 1 ? TableMetaHelper::numberOf(arg<Json>(a, 1, "receivedBulletin", "type")) : 0.0;
        showBulletin(text, type.value_or(0));
    });
    listenTo(*ShopModels::store(), "firstPay", [this] {
        if (const auto button = outlet("firstpay_gift_btn"))
            app().showNotation(button, NotationAnchor(display::TOP_RIGHT, display::TOP_RIGHT));
    });
    listenTo(*ShopModels::store(), "gotFirstPayGift", [this] { movePayGift(); });
    const Json& pay = ShopModels::firstPayStatus();
    // `got` is tested before `paid`, so a player who has already collected the gift loses the
    // button even if both flags are set. Paid but not collected gives the button a mark instead.
    if (pay.is_object() && pay.value("got", false)) {
        movePayGift();
    } else if (pay.is_object() && pay.value("paid", false)) {
        if (const auto button = outlet("firstpay_gift_btn"))
            app().showNotation(button, NotationAnchor(display::TOP_RIGHT, display::TOP_RIGHT));
    }
}

// --- app events ------------------------------------------------------------------------------------

void MainScene::setupAppEvents() {
    App& a = app();
    listenTo(a, "viewGuards", [] { ScreenOpeners::open("GuardsView"); });
    listenTo(a, "viewEquips", [] { ScreenOpeners::open("EquipsView"); });
    listenTo(a, "viewDestiny", [] { ScreenOpeners::open("DestinyView"); });
    listenTo(a, "viewTreasures", [] { ScreenOpeners::open("TreasuresView"); });
    listenTo(a, "viewTeam", [](BaseClass&, const Args& args) {
        const Json roleId = arg<Json>(args, 0, "viewTeam", "roleId");
        // The second argument is optional, and without it the role counts as a player. For an NPC
        // a message is shown instead of the team view.
        const bool npc = args.size() > 1 && arg<bool>(args, 1, "viewTeam", "npc");
        if (npc) {
            app().showMsg("不能查看该玩家的阵容");
            return;
        }
        TeamView::createWithMask({{"roleId", roleId}});
    });
    listenTo(a, "showNatureInfo", [](BaseClass&, const Args& args) {
        ArticleInfoView::createWithMask(arg<Json>(args, 0, "showNatureInfo", "record"));
    });
    listenTo(a, "showTreasureInfo", [](BaseClass&, const Args& args) {
        ScreenOpeners::open("TreasureAttribute",
                            {{"seqName", "only_show"}, {"record", arg<Json>(args, 0, "showTreasureInfo", "record")}});
    });
    listenTo(a, "showEquipInfo", [](BaseClass&, const Args& args) {
        ScreenOpeners::open("EquipAttribute",
                            {{"only_show", true}, {"record", arg<Json>(args, 0, "showEquipInfo", "record")}});
    });
    listenTo(a, "showGuardInfo", [](BaseClass&, const Args& args) {
        ScreenOpeners::open("GuardInfo", arg<Json>(args, 0, "showGuardInfo", "record"));
    });
    // A level-up only wakes the buildings and queues them. The show waits for the
    // `showUnlockedFunctions` event, so several level-ups can gather before it plays.
    listenTo(a, "role_level_up",
             [this](BaseClass&, const Args& args) { openBuildings(arg<double>(args, 0, "role_level_up", "level")); });
    listenTo(a, "showUnlockedFunctions", [this] { showUnlockedFunctions(); });
}

// --- entries ---------------------------------------------------------------------------------------

bool MainScene::hasEntry(const std::string& system) {
    return entries().count(system) != 0;
}

// Runs the entry a building's row names. The name must match a key of the table exactly, case
// included; an unknown one is logged and gives false, so a bad row costs one building and not the
// scene.
bool MainScene::runEntry(const std::string& system) {
    const auto found = entries().find(system);
    if (found == entries().end()) {
        printError("entry function undefined:%s", system);
        return false;
    }
    (this->*(found->second))();
    return true;
}

void MainScene::onShowLevelChapter() {
    ScreenOpeners::open("DungeonMapView");
}
void MainScene::onShowArena() {
    ScreenOpeners::open("ArenaView");
}
void MainScene::onShowEvent() {
    ScreenOpeners::open("EventView");
}
void MainScene::onShowTake() {
    ScreenOpeners::open("ExploreView");
}
void MainScene::onShowAstrology() {
    ScreenOpeners::open("AstrologyView");
}
void MainScene::onShowGift() {
    ScreenOpeners::open("GiftBoxView");
}
void MainScene::onShowSecretShop() {
    ScreenOpeners::open("SecretShopView");
}
void MainScene::onShowShop() {
    ScreenOpeners::open("MallTapView");
}
void MainScene::onShowRefining() {
    ScreenOpeners::open("RefiningView");
}
void MainScene::onShowMail() {
    ScreenOpeners::open("MailView");
}
void MainScene::onShowFairy() {
    ScreenOpeners::open("FairiesView");
}
void MainScene::onShowPackage() {
    ScreenOpeners::open("PackageTabView");
}
void MainScene::onShowOnlineAward() {
    ScreenOpeners::open("OnlineAward");
}
void MainScene::onShowTask() {
    ScreenOpeners::open("TaskView");
}
void MainScene::onShowHero() {}

void MainScene::onShowDestiny() {
    // The background view is told its state only if the screen really opened and an instance
    // already exists.
    if (ScreenOpeners::open("DestinyView") && FeatureBgView::hasInstance())
        FeatureBgView::getInstance()->setUserState("Destiny");
}

void MainScene::onShowPayGift() {
    ScreenOpeners::open("FirstPayAward", {{"award", ShopModels::firstPayAward()}});
}

// Serves the coin button, the VIP button and the "AddCoin" row alike. The recharge screen is
// reached through a hook, and while none is set the tap is only logged.
void MainScene::onAddCoin() {
    if (const auto& recharge = ScreenHooks::shared().openVipRecharge) {
        recharge();
    } else {
        printLog("MAIN", "VipView is not available yet");
    }
}

void MainScene::onShowRoleInfo() {
    RoleInfoView::createWithMask();
}

// The screen opens once the server has answered, since the reply is its data. With no session, or
// with an error, nothing opens.
void MainScene::onShowWorldBoss() {
    Session* session = Session::current();
    if (!session) return;
    const std::weak_ptr<MainScene> self = weakSelf();
    session->send("WORLDBOSS.openActivityScene", Json::object(), [self](const Json& error, const Json& reply) {
        if (failed(error)) return;
        ScreenOpeners::open("WorldBossTabView", reply);
        // The view above opens even if the hub is gone by now; only the update of the countdown
        // needs it.
        if (const auto hub = self.lock()) hub->onGetBossTime(error, reply);
    });
}

// --- status bar ------------------------------------------------------------------------------------

void MainScene::setupStatusBar() {
    if (const auto head = outlet("head_sp")) NodeExt(head).makeTap([this] { onShowRoleInfo(); });
    const auto bar = [this](const char* name) -> std::shared_ptr<platform::ProgressTimer> {
        const auto place = ccb_->getNode<platform::Sprite>(name);
        if (!place || !place->getParent()) return nullptr;
        auto sprite =
            place->getTexture() ? platform::Sprite::createWithTexture(place->getTexture()) : platform::Sprite::create();
        auto timer = platform::ProgressTimer::create(sprite);
        timer->setType(platform::ProgressTimer::Type::Bar);
        // A midpoint at the left edge and a change rate on x alone make the bar grow from left to
        // right: at 50 the left half is visible.
        timer->setMidpoint({0, 0.5});
        timer->setBarChangeRate({1, 0});
        timer->setPercentage(0);
        timer->setName(name);
        timer->setAnchorPoint(place->getAnchorPoint());
        timer->setPosition(place->getPosition());
        timer->setContentSize(place->getContentSize());
        place->getParent()->addChild(timer, place->getLocalZOrder());
        place->setVisible(false);
        return timer;
    };
    physicalBar_ = bar("power_bar_sp");
    enduranceBar_ = bar("endurance_bar_sp");
}

// Copies role, user and formation values into the labels and bars. It runs once during `build` and
// then on a timer, so it has to be cheap to repeat and must cope with absent outlets.
void MainScene::refreshStatus() {
    const auto role = RoleModels::curRole();
    if (!role || !ccb_) return;
    const auto setText = [this](const char* name, const std::string& text) {
        if (const auto label = ccb_->getNode<platform::Label>(name)) label->setString(text);
    };
    setText("silver_coin_txt", textOf(role->field("coin")));
    setText("coin_txt", textOf(role->field("userMoney")));
    setText("level_txt", textOf(role->field("level")));
    const auto user = UserModels::user();
    setText("vip_txt", user ? textOf(user->field("vipLv")) : "0");
    // The fight power is rounded down, so `textOf` prints it without decimals. The stored layout
    // width keeps long numbers within their space.
    if (const auto power = ccb_->getNode<platform::Label>("strength_txt"))
        display::setStringWithWidthLimit(*power, textOf(Json(std::floor(EmbattleModels::getFightPower()))),
                                         powerWidth_);
    if (const auto name = ccb_->getNode<platform::Label>("username_txt")) {
        const auto leader = GuardModels::getLeader();
        if (leader) {
            try {
                // An unsuitable quality makes the helper throw. Catching it here lets the bars and
                // the head icon below still be updated.
                helper::updateNameColor(*name, static_cast<int>(numberIn(leader->attributes(), "quality")));
            } catch (const Error& e) {
                if (!leaderMissingLogged_) printLog("MAIN", "the name keeps its colour: %s", e.what());
                // One flag serves both messages, so a lasting condition is logged once and not on
                // each refresh.
                leaderMissingLogged_ = true;
            }
        } else if (!leaderMissingLogged_) {
            printLog("MAIN", "no leader card: the name stays white");
            leaderMissingLogged_ = true;
        }
    }
    // A maximum of 0 or less shows an empty bar rather than dividing by it.
    const auto fill = [&](const std::shared_ptr<platform::ProgressTimer>& bar, const char* label, const char* have,
                          const char* max) {
        const double h = numberIn(role->attributes(), have);
        const double m = numberIn(role->attributes(), max);
        // 45 of 60 gives 75. A value above its maximum, such as 130 of 120, fills the bar to 100
        // while the text still shows "130/120".
        if (bar) bar->setPercentage(m > 0 ? std::clamp(h / m * 100, 0.0, 100.0) : 0);
        setText(label, textOf(Json(h)) + "/" + textOf(Json(m)));
    };
    // The names cross here: the bar placed by `power_bar_sp` shows the field `physical`, and the
    // endurance bar shows the field `power`.
    fill(physicalBar_, "physical_txt", "physical", "max_physical");
    fill(enduranceBar_, "endurance_txt", "power", "max_power");
    if (const auto head = ccb_->getNode<platform::Sprite>("head_sp")) {
        const std::string icon = textOf(role->field("icon_head"));
        // The last icon is remembered, so the texture is set only when the icon changes and not on
        // each refresh.
        if (!icon.empty() && icon != "0" && icon != headIcon_) {
            headIcon_ = icon;
            const auto size = head->getContentSize();
            head->setTexture(icon + ".png");
            // If the new texture leaves the sprite without a width, the size from before is put
            // back, so the head keeps an area that can be tapped.
            if (head->getContentSize().width == 0) head->setContentSize(size);
        }
    }
}

// --- the city --------------------------------------------------------------------------------------

platform::NodePtr MainScene::makeBuildingNode(const Json& row) {
    const auto [sx, sy] = scaleOf(row);
    const std::string anims = textField(row, "anims");
    const std::string image = textField(row, "image");
    if (!anims.empty()) {
        auto holder = platform::Node::create();
        // A plain node has no size of its own. This fixed box gives the skeleton an area for the
        // hit test and a height for the unlock show. With the anchor at the bottom centre and the
        // skeleton at x 100 of 200, the row's position is where the building's foot stands.
        holder->setContentSize(200, 200);
        holder->setAnchorPoint({0.5, 0});
        auto skeleton = DragonBonesNode::create("anims", anims);
        skeleton->setName("skeleton");
        skeleton->setScale(sx, sy);
        skeleton->setPosition(100, 0);
        holder->addChild(skeleton);
        return holder;
    }
    if (!image.empty()) {
        auto sprite = platform::Sprite::create(image + ".png");
        sprite->setScale(sx, sy);
        const std::string under = textField(row, "image_background");
        if (!under.empty()) {
            // Beneath the building, centred, its top on the building's lower edge: it moves with it.
            auto back = platform::Sprite::create(under + ".png");
            back->setName("image_background");
            back->setAnchorPoint({0.5, 1});
            back->setPosition(sprite->getContentSize().width / 2, 0);
            sprite->addChild(back, -1);
        }
        return sprite;
    }
    printError("building display not set:%s", textOf(row.value("id", Json())));
    return platform::Node::create();
}

platform::NodePtr MainScene::makeBoardNode(const Json& row) {
    const std::string name = textField(row, "name");
    // A row without a name gets an empty node, so the caller can place and name a board in either
    // case.
    if (name.empty()) return platform::Node::create();
    auto back = platform::Sprite::create(textField(row, "background") + ".png");
    auto caption = helper::newLabel(name);
    caption->setName("caption");
    const Json colour = row.value("name_color", Json());
    if (colour.is_string()) {
        // A colour that cannot be read is logged and the caption keeps the label's default, so one
        // bad cell does not stop the city from being built.
        try {
            caption->setColor(helper::toColor(colour, "name_color"));
        } catch (const Error& e) {
            printLog("MAIN", "%s", e.what());
        }
    }
    caption->setAnchorPoint({0.5, 0.5});
    caption->setPosition(back->getContentSize().width / 2, back->getContentSize().height / 2);
    back->addChild(caption);
    return back;
}

// Starts the endless motion of an open building. It must run once per building: a second call
// would add a second timer or movement on top of the first. `buildCity` calls it for open ones and
// `openBuildings` for those it unlocks.
void MainScene::startIdle(Building& building) {
    const Json& row = building.row;
    if (auto skeleton = std::dynamic_pointer_cast<DragonBonesNode>(building.node->getChildByName("skeleton"))) {
        const std::string loop = textField(row, "c_action");
        if (!loop.empty()) skeleton->gotoAndPlay(loop);
        const std::string once = textField(row, "t_action");
        const double every = numberIn(row, "time");
        // Without a positive interval the second timeline would fire every frame: it is left out.
        if (!once.empty() && every > 0) {
            // The raw pointer will do because the timer hangs on the skeleton's parent node. The
            // nested delay runs on the skeleton itself, where an owning pointer would make the
            // node hold itself.
            DragonBonesNode* raw = skeleton.get();
            NodeExt(building.node)
                .schedule(
                    [raw, once, loop] {
                        raw->gotoAndPlay(once);
                        if (loop.empty()) return;
                        // Goes back to the loop when the single action has finished. With `time`
                        // 10 and an action of 2 seconds, the loop plays for about 8 seconds in
                        // each round.
                        NodeExt(*raw).performWithDelay([raw, loop] { raw->gotoAndPlay(loop); },
                                                       raw->getAnimationDuration(once));
                    },
                    every);
        }
        return;
    }
    const double sports = numberIn(row, "image_sports");
    if (sports == 1) {
        // Up 20 and down 20, 1.5 seconds each. The two moves cancel out, so the building does not
        // drift however long it repeats. Kind 2 below adds a fade to 100 and back to 255.
        building.node->runAction(platform::RepeatForever::create(
            sequence({platform::MoveBy::create(1.5, {0, 20}), platform::MoveBy::create(1.5, {0, -20})})));
    } else if (sports == 2) {
        building.node->runAction(platform::RepeatForever::create(sequence(
            {platform::Spawn::create({platform::MoveBy::create(1.5, {0, 20}), platform::FadeTo::create(1.5, 100)}),
             platform::Spawn::create({platform::MoveBy::create(1.5, {0, -20}), platform::FadeTo::create(1.5, 255)})})));
    }
}

void MainScene::buildCity() {
    const double level = roleLevel();
    // The table's order is the order of drawing, later rows on top, and also the order of the hit
    // test in `setupTaps`, where the first match wins.
    for (const auto& [id, row] : TableMetaHelper::getRowsInOrder("zhucheng")) {
        const auto locked = TableMetaHelper::numberOf(row.value("locked", Json()));
        // A missing number is not read as 0, since that would open the building to everyone. The
        // row is dropped instead.
        if (!locked) {
            printError("zhucheng row %s: locked is no number, the row is left out", std::to_string(id));
            continue;
        }
        Building building;
        building.row = row;
        building.system = textField(row, "system");
        building.locked = *locked;
        building.node = makeBuildingNode(row);
        building.board = makeBoardNode(row);
        building.node->setPosition(numberIn(row, "anims_x"), numberIn(row, "anims_y"));
        building.board->setPosition(numberIn(row, "background_x"), numberIn(row, "background_y"));
        city_->addChild(building.node);
        city_->addChild(building.board);
        // The names are what `board` looks up. A row without a system is mere decoration: it is
        // drawn, but it gets no dot, no tap and no unlock show.
        if (!building.system.empty()) {
            building.node->setName(building.system);
            building.board->setName(building.system + "-board");
        }
        // The level itself is enough: at level 10 a building with `locked` 10 is open and one with
        // 11 is grey. Grey ones stand still until `openBuildings` wakes them.
        building.lock = building.locked > level;
        if (building.lock) {
            ColorUtil::addGrays(*building.node);
        } else {
            startIdle(building);
        }
        buildings_.push_back(std::move(building));
    }
    setupTaps();
    startScenery();
    showAstrologyDot();
}

// Starts the background motion that depends on no data. Each part is left out if the layout lacks
// its outlet.
void MainScene::startScenery() {
    using namespace platform;
    const auto parentWidth = [](const Node& node) {
        return node.getParent() ? node.getParent()->getContentSize().width : display::width();
    };
    const double waits[] = {15, 25, 35};
    const double drifts[] = {5, 3, 3};
    for (int i = 0; i < 3; ++i) {
        const auto cloud = outlet("cloud_sp_" + std::to_string(i + 1));
        if (!cloud) continue;
        // Far enough to clear the right edge whatever the anchor: with a parent 1000 wide and a
        // cloud 200 wide anchored at 0.5, the target is 1100, which puts its left edge at 1000. A
        // move of zero duration then takes it back to x 0.
        const double width = parentWidth(*cloud) + cloud->getAnchorPoint().x * cloud->getContentSize().width;
        const double y = cloud->getPositionY();
        cloud->runAction(RepeatForever::create(
            sequence({DelayTime::create(waits[i]), MoveTo::create(drifts[i], {width, y}), MoveTo::create(0, {0, y})})));
    }
    if (const auto thick = outlet("thick_cloud"))
        thick->runAction(RepeatForever::create(sequence({MoveBy::create(5, {30, 0}), MoveBy::create(5, {-30, 0})})));
    const auto whale = std::dynamic_pointer_cast<Sprite>(outlet("whale"));
    const auto pos1 = outlet("pos1");
    const auto pos2 = outlet("pos2");
    if (whale && pos1 && pos2) {
        Sprite* raw = whale.get();
        // The whale swims to `pos2` in 20 seconds, turns, swims back to `pos1` and turns again.
        // The raw pointer avoids an action that owns the node it runs on.
        whale->runAction(RepeatForever::create(
            sequence({MoveTo::create(20, pos2->getPosition()), CallFunc::create([raw] { raw->setFlippedX(true); }),
                      MoveTo::create(20, pos1->getPosition()), CallFunc::create([raw] { raw->setFlippedX(false); })})));
    }
    const double speeds[] = {13, 23, 30};
    for (int i = 0; i < 3; ++i) {
        const auto cloud = outlet("cloud_bg_" + std::to_string(i + 2));
        if (!cloud) continue;
        const double parent = parentWidth(*cloud);
        const double travel = parent + cloud->getContentSize().width;
        const double y = cloud->getPositionY();
        const double x = cloud->getPositionX();
        // From where it stands to off the left edge, then from the right edge each time.
        const double first = x + cloud->getContentSize().width;
        // The durations come from distance over speed, so the pace stays equal in both parts. For
        // a cloud 400 wide at x 300 in a parent 1000 wide, at speed 13, the first leg is 700 / 13,
        // about 54 seconds, and each later one 1400 / 13, about 108.
        cloud->runAction(sequence({MoveTo::create(first / speeds[i], {-cloud->getContentSize().width, y}),
                                   CallFunc::create([raw = cloud.get(), parent, travel, y, speed = speeds[i]] {
                                       raw->setPosition(parent, y);
                                       raw->runAction(RepeatForever::create(
                                           sequence({MoveTo::create(travel / speed, {-raw->getContentSize().width, y}),
                                                     MoveTo::create(0, {parent, y})})));
                                   })}));
    }
    if (const auto ballon = outlet("ballon"))
        ballon->runAction(RepeatForever::create(sequence({MoveBy::create(2, {0, 10}), MoveBy::create(2, {0, -10})})));
    if (const auto door = outlet("door")) {
        auto frames = Sprite::create();
        frames->setName("door_vfx");
        frames->setScale(0.9);
        frames->setPosition(door->getPosition());
        city_->addChild(frames);
        if (const auto animation = helper::getAnimation("vfx", 9, "fight_001", 0.125))
            frames->runAction(RepeatForever::create(Animate::create(animation)));
    }
}

// --- drag and taps ---------------------------------------------------------------------------------

void MainScene::setupDrag() {
    auto drag = platform::EventListenerTouchOneByOne::create();
    drag->onTouchBegan = [this](platform::Touch& touch, platform::Event&) {
        // Only the first finger drags: a second would make the start point jump.
        if (dragTouch_) return false;
        dragTouch_ = touch.getId();
        outBorder_ = 0;
        dragStart_ = touch.getLocation();
        // A snap still running would pull against the finger. It is stopped before the start
        // position is read, so the drag begins where the city really stands.
        city_->stopActionByTag(kSnapTag);
        cityStartX_ = city_->getPositionX();
        return true;
    };
    drag->onTouchMoved = [this](platform::Touch& touch, platform::Event&) {
        if (dragTouch_ != touch.getId()) return;
        const double screen = display::width();
        const double width = city_->getContentSize().width * city_->getScaleX();
        if (width <= screen) return;  // nothing to drag
        const double a = city_->getAnchorPoint().x;
        // The bounds keep the screen covered. A city 2000 wide with anchor 0 on a screen 1000 wide
        // may stand from -1000, right end visible, to 0, left end visible. A city no wider than
        // the screen has left the handler already.
        const double lowest = screen - width * (1 - a);
        const double highest = width * a;
        // Measured from the start of the drag and not from the last event, so rounding and
        // clamping do not add up along the way.
        double x = cityStartX_ + (touch.getLocation().x - dragStart_.x);
        if (x >= highest) {
            x = highest;
            // 1 means near the left end of the city, 2 near the right end, 0 neither. The last
            // kSoftMargin of each side can be entered by dragging, but a release there springs
            // back.
            outBorder_ = 1;
        } else if (x > highest - kSoftMargin) {
            outBorder_ = 1;
        } else if (x <= lowest) {
            x = lowest;
            outBorder_ = 2;
        } else if (x < lowest + kSoftMargin) {
            outBorder_ = 2;
        } else {
            outBorder_ = 0;
        }
        city_->setPositionX(x);
    };
    // Shared by end and cancel, so an interrupted touch also frees `dragTouch_`. Otherwise no
    // later finger could drag.
    const auto release = [this](platform::Touch& touch, platform::Event&) {
        if (dragTouch_ != touch.getId()) return;
        dragTouch_.reset();
        if (outBorder_ == 2) scrollToRight();
        if (outBorder_ == 1) scrollToLeft();
        outBorder_ = 0;
    };
    drag->onTouchEnded = release;
    drag->onTouchCancelled = release;
    platform::Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(drag, this);
}

void MainScene::scrollToLeft() {
    if (!city_) return;
    const double width = city_->getContentSize().width * city_->getScaleX();
    // The rest position lies one kSoftMargin inside the left bound that the drag allows. For a
    // left bound of 0 the city glides to -kSoftMargin.
    const double x = width * city_->getAnchorPoint().x - kSoftMargin;
    city_->stopActionByTag(kSnapTag);
    auto move = platform::MoveTo::create(kSnapTime, {x, city_->getPositionY()});
    move->setTag(kSnapTag);
    city_->runAction(move);
}

void MainScene::scrollToRight() {
    if (!city_) return;
    const double width = city_->getContentSize().width * city_->getScaleX();
    // The mirror of `scrollToLeft`: the lowest allowed position plus the margin. For a lowest
    // position of -1000 the city glides to -1000 + kSoftMargin.
    const double x = display::width() - width * (1 - city_->getAnchorPoint().x) + kSoftMargin;
    city_->stopActionByTag(kSnapTag);
    auto move = platform::MoveTo::create(kSnapTime, {x, city_->getPositionY()});
    move->setTag(kSnapTag);
    city_->runAction(move);
}

void MainScene::showBtnMenus() {
    if (btns_) btns_->showBtnMenus();
}

void MainScene::hideBtnMenus() {
    if (btns_) btns_->hideBtnMenus();
}

void MainScene::setupTaps() {
    auto taps = platform::EventListenerTouchOneByOne::create();
    taps->onTouchBegan = [this](platform::Touch& touch, platform::Event&) {
        if (tapTouch_) return false;
        // The point is taken into the city's space because buildings and boards are its children,
        // so the test holds however far the city was dragged or scaled.
        const platform::Vec2 point = city_->convertToNodeSpace(touch.getLocation());
        for (std::size_t i = 0; i < buildings_.size(); ++i) {
            const Building& b = buildings_[i];
            if (b.system.empty()) continue;
            // The picture and its name board both count as the building. Returning true claims the
            // touch, and the index is kept for the end of it.
            if (NodeExt(b.node).isInRegion(point) || NodeExt(b.board).isInRegion(point)) {
                tapTouch_ = touch.getId();
                tapBuilding_ = i;
                tapStart_ = touch.getLocation();
                return true;
            }
        }
        return false;
    };
    taps->onTouchEnded = [this](platform::Touch& touch, platform::Event&) {
        if (tapTouch_ != touch.getId()) return;
        tapTouch_.reset();
        const platform::Vec2 d = touch.getLocation() - tapStart_;
        // Compared in screen coordinates and along the straight line from start to end. A finger
        // that moved 3 across and 4 down has gone 5.
        if (std::hypot(d.x, d.y) > kTapSlop) return;  // a drag
        if (tapBuilding_ >= buildings_.size()) return;
        const Building& b = buildings_[tapBuilding_];
        // The live level: a building a level-up opened answers the next tap.
        if (b.locked > roleLevel()) {
            DialogView::alert(format("等级达到%s级后开放", textOf(Json(b.locked))));
            return;
        }
        runEntry(b.system);
    };
    taps->onTouchCancelled = [this](platform::Touch& touch, platform::Event&) {
        if (tapTouch_ == touch.getId()) tapTouch_.reset();
    };
    platform::Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(taps, this);
}

// --- opening on level-up ---------------------------------------------------------------------------

void MainScene::openBuildings(double level) {
    for (std::size_t i = 0; i < buildings_.size(); ++i) {
        Building& b = buildings_[i];
        if (b.system.empty() || !b.lock || b.locked > level) continue;
        ColorUtil::removeGrays(*b.node);
        startIdle(b);
        // Clearing the flag keeps the next level-up from starting the idle motion or queueing the
        // same building again.
        b.lock = false;
        openingQueue_.push_back(i);
    }
}

// Plays the show for the building at the front of the queue, or removes the mask when the queue is
// empty. `nextOpeningShow` calls it again after each building, so one event leads through the
// whole queue.
void MainScene::showUnlockedFunctions() {
    platform::Scene* scene = display::getRunningScene();
    if (!scene) return;
    if (openingQueue_.empty()) {
        if (const auto mask = scene->getChildByName("animMask")) scene->removeChild(mask, true);
        return;
    }
    if (!scene->getChildByName("animMask")) {
        auto mask = platform::LayerColor::create({0, 0, 0, 100}, display::width(), display::height());
        mask->setName("animMask");
        // The mask hangs in the running scene and not in the hub, and stays for all buildings in
        // the queue. Its tap moves the show on.
        scene->addChild(mask, ZOrderConfig::Bulletin);
        const std::weak_ptr<MainScene> self = weakSelf();
        NodeExt(mask).makeTap([self] {
            if (const auto hub = self.lock()) hub->nextOpeningShow();
        });
    }
    if (scene->getChildByName("animHolder")) return;  // one building at a time
    // The index stays at the front while its building is on display; `nextOpeningShow` removes it
    // when the building has gone.
    const Json& row = buildings_[openingQueue_.front()].row;
    auto holder = platform::Node::create();
    holder->setName("animHolder");
    holder->setPosition(display::cx(), display::cy());
    scene->addChild(holder, ZOrderConfig::Bulletin);

    auto halo = platform::Sprite::create("ui/dungeon/guangxiao_01.png");
    halo->setName("halo");
    halo->setScale(0);
    holder->addChild(halo);
    auto building = makeBuildingNode(row);
    building->setName("building");
    auto boardNode = makeBoardNode(row);
    boardNode->setName("board");
    // Measured before the scale is set to 2 below, so it is the height at the row's own scale. For
    // 200 the board goes to -110 and the title to 120, and the building moves down by 100 as it
    // shrinks.
    const double height = building->getContentSize().height * building->getScaleY();
    boardNode->setPosition(0, -height / 2 - 10);
    ColorUtil::addGrays(*building);
    ColorUtil::addGrays(*boardNode);
    holder->addChild(building);
    holder->addChild(boardNode);
    auto title = platform::Sprite::create("ui/word/xingongnengkaiqi.png");
    title->setName("title");
    title->setScale(2);
    title->setPosition(0, height / 2 + 20);
    holder->addChild(title);

    // Blocks taps until the landing is over. The callback below uses raw pointers into the holder,
    // and `nextOpeningShow` does not remove the holder while this flag is set.
    showMoving_ = true;
    building->setScale(2);
    const std::weak_ptr<MainScene> self = weakSelf();
    platform::Node* b = building.get();
    platform::Node* board = boardNode.get();
    platform::Node* t = title.get();
    platform::Node* h = halo.get();
    building->runAction(sequence(
        {platform::Spawn::create({platform::ScaleTo::create(0.1, 1), platform::MoveBy::create(0.1, {0, -height / 2})}),
         platform::CallFunc::create([self, b, board, t, h] {
             // The colour comes back at the moment the building lands. Title and halo start then
             // as well: each grows or shrinks to scale 1 first and only then enters its endless
             // action.
             ColorUtil::removeGrays(*b);
             ColorUtil::removeGrays(*board);
             t->runAction(sequence({platform::ScaleTo::create(0.1, 1), platform::CallFunc::create([t] {
                                        t->runAction(platform::RepeatForever::create(sequence(
                                            {platform::ScaleTo::create(0.5, 1.2), platform::ScaleTo::create(0.5, 1)})));
                                    })}));
             h->runAction(sequence({platform::ScaleTo::create(0.1, 1), platform::CallFunc::create([h] {
                                        h->runAction(
                                            platform::RepeatForever::create(platform::RotateBy::create(3, 360)));
                                    })}));
             if (const auto hub = self.lock()) hub->showMoving_ = false;
         })}));
}

void MainScene::nextOpeningShow() {
    // A tap while the building still moves is ignored.
    if (showMoving_ || openingQueue_.empty()) return;
    platform::Scene* scene = display::getRunningScene();
    const auto holder = scene ? scene->getChildByName("animHolder") : nullptr;
    if (!holder) return;
    const auto building = holder->getChildByName("building");
    // Set again for the shrinking, so a quick second tap does not start a second removal and skip
    // a building.
    showMoving_ = true;
    const std::weak_ptr<MainScene> self = weakSelf();
    platform::Node* raw = holder.get();
    // The holder goes first, then the queue entry, then the next show. The order matters:
    // `showUnlockedFunctions` returns early as long as it finds an "animHolder", and it reads the
    // front of the queue.
    building->runAction(sequence({platform::ScaleTo::create(0.1, 0), platform::CallFunc::create([self, raw] {
                                      if (raw->getParent())
                                          raw->getParent()->removeChild(raw->shared_from_this(), true);
                                      const auto hub = self.lock();
                                      if (!hub) return;
                                      hub->showMoving_ = false;
                                      if (!hub->openingQueue_.empty())
                                          hub->openingQueue_.erase(hub->openingQueue_.begin());
                                      hub->showUnlockedFunctions();
                                  })}));
}

// --- bulletin --------------------------------------------------------------------------------------

platform::NodePtr MainScene::bulletinBox() const {
    platform::Scene* scene = display::getRunningScene();
    if (!scene) return nullptr;
    if (auto box = scene->getChildByName("bulletinBox")) return box;
    auto box = platform::Node::create();
    box->setName("bulletinBox");
    box->setContentSize(display::width(), kBulletinHeight);
    box->setPosition(0, display::height() - kBulletinHeight);
    auto bg = platform::LayerColor::create({0, 0, 0, 100}, display::width(), kBulletinHeight);
    bg->setName("bg");
    // One strip height above the box, which itself touches the top of the screen, so the
    // background waits just outside and can slide down to 0.
    bg->setPosition(0, kBulletinHeight);
    bg->setVisible(false);
    box->addChild(bg);
    scene->addChild(box, ZOrderConfig::Bulletin);
    return box;
}

// With text it shows or queues a bulletin. Without text it means "carry on in this scene", as
// entering and leaving the hub do: text left over in the strip is dropped and the queue continues.
void MainScene::showBulletin(const std::optional<std::string>& text, double type) {
    const auto box = bulletinBox();
    if (!box) return;
    const auto bg = box->getChildByName("bg");
    if (!text) {
        bool dropped = false;
        if (const auto content = box->getChildByName("content")) {
            box->removeChild(content, true);
            dropped = true;
        }
        if (!bulletinQueue_.empty()) {
            const BulletinEntry next = bulletinQueue_.front();
            bulletinQueue_.pop_front();
            showBulletin(next.text, next.type);
        } else if (dropped) {
            endBulletin(box);  // nothing left to scroll: the background goes at once
        }
        return;
    }
    // A hidden background means the strip is idle. It slides in first and the text starts after
    // that; anything arriving meanwhile is queued, since the background is visible by then and has
    // a running action.
    if (!bg->isVisible()) {
        bg->setVisible(true);
        bg->setPosition(0, kBulletinHeight);
        const std::weak_ptr<MainScene> self = weakSelf();
        platform::Node* rawBox = box.get();
        const std::string line = *text;
        bg->runAction(sequence(
            {platform::MoveTo::create(kBulletinSlide, {0, 0}), platform::CallFunc::create([self, rawBox, line] {
                 if (const auto hub = self.lock()) hub->startBulletin(rawBox->shared_from_this(), line);
             })}));
        return;
    }
    // Busy means that text is scrolling or the background is sliding either way. In the remaining
    // case, visible and at rest, the text can start at once.
    if (box->getChildByName("content") || bg->getNumberOfRunningActions() > 0) {
        if (bulletinQueue_.size() >= kBulletinQueueMax) {
            printLog("MAIN", "the bulletin queue is full: a bulletin is dropped");
            return;
        }
        bulletinQueue_.push_back({*text, type});
        // Lower types go first, and the stable sort keeps the order of arrival within a type. With
        // 1 and 3 waiting, a new 2 gives 1, 2, 3, and a further 1 goes behind the first 1.
        std::stable_sort(bulletinQueue_.begin(), bulletinQueue_.end(),
                         [](const BulletinEntry& a, const BulletinEntry& b) { return a.type < b.type; });
        return;
    }
    startBulletin(box, *text);
}

// Scrolls one text across the strip, then starts the next in the queue itself, so the background
// stays in place between texts and slides out after the last.
void MainScene::startBulletin(const platform::NodePtr& box, const std::string& text) {
    auto content = helper::newCustomRichText(text);
    content->setName("content");
    content->setAnchorPoint({0, 0.5});
    const double width = content->getContentSize().width;
    content->setPosition(display::width(), kBulletinHeight / 2);
    box->addChild(content, 1);
    const std::weak_ptr<MainScene> self = weakSelf();
    platform::Node* rawBox = box.get();
    platform::Node* raw = content.get();
    // From the right edge of the screen until the whole text has passed the left one. The time is
    // fixed, so a longer text moves faster.
    content->runAction(sequence({platform::MoveTo::create(kBulletinScroll, {-width, kBulletinHeight / 2}),
                                 platform::CallFunc::create([self, rawBox, raw] {
                                     const auto keep = rawBox->shared_from_this();
                                     rawBox->removeChild(raw->shared_from_this(), true);
                                     const auto hub = self.lock();
                                     if (!hub) return;
                                     if (!hub->bulletinQueue_.empty()) {
                                         const BulletinEntry next = hub->bulletinQueue_.front();
                                         hub->bulletinQueue_.pop_front();
                                         hub->startBulletin(keep, next.text);
                                     } else {
                                         hub->endBulletin(keep);
                                     }
                                 })}));
}

// Slides the background out. It remains visible until the slide is over, so `showBulletin` queues
// anything that arrives in between, and the callback picks that up.
void MainScene::endBulletin(const platform::NodePtr& box) {
    const auto bg = box->getChildByName("bg");
    if (!bg) return;
    const std::weak_ptr<MainScene> self = weakSelf();
    platform::Node* rawBox = box.get();
    platform::Node* rawBg = bg.get();
    bg->stopAllActions();
    bg->runAction(sequence({platform::MoveTo::create(kBulletinSlide, {0, kBulletinHeight}),
                            platform::CallFunc::create([self, rawBox, rawBg] {
                                // Hidden before the next bulletin is passed on: `showBulletin`
                                // then takes the idle path and slides the background in afresh.
                                rawBg->setVisible(false);
                                const auto hub = self.lock();
                                if (!hub || hub->bulletinQueue_.empty()) return;
                                const BulletinEntry next = hub->bulletinQueue_.front();
                                hub->bulletinQueue_.pop_front();
                                (void)rawBox;
                                hub->showBulletin(next.text, next.type);
                            })}));
}

// --- lifecycle -------------------------------------------------------------------------------------

void MainScene::onFirstEnter() {
    const auto role = RoleModels::curRole();
    const Json rookie = role ? role->field("rookieId") : Json();
    if (TableMetaHelper::numberOf(rookie).value_or(0) != 0) {
        if (const auto& start = MainController::hooks().rookieStart) {
            start(rookie);
        } else {
            printLog("MAIN", "Rookie.start is not available yet");
        }
    } else {
        NoticeView::show(false);
    }
    DestinyModels::getNeedPrompt();
}

void MainScene::onNodeEnter() {
    if (MainController* dispatcher = MainController::getInstance()) {
        dispatcher->syncPower();
    } else {
        printLog("MAIN", "no push dispatcher is running: the main city asks for no resync");
    }
    // Returning to the city is used to free memory. Animations hold sprite frames and frames hold
    // textures, so they are released in that order; the other way round, textures still referred
    // to would stay.
    platform::AnimationCache::shared().removeAll();
    platform::SpriteFrameCache::shared().removeUnusedSpriteFrames();
    platform::TextureCache::shared().removeUnusedTextures();
    DragonBonesNode::removeAllUnUsedBone();
    // Puts the scheduler back to normal speed and the skeleton clock back in motion, in case
    // another scene changed them.
    platform::Scheduler::shared().setTimeScale(1);
    platform::WorldClock::shared().play();
    Music::playSenceBg();
    App& current = app();
    // Set before the event is triggered, so a listener of "MainScene_enter" already finds the hub
    // through `current()`.
    current.mainScene = std::static_pointer_cast<platform::Scene>(shared_from_this());
    current.trigger("MainScene_enter");
    BaseScene::onNodeEnter();
    // Once, counted from the first entry.
    if (!entered_) {
        // The scene can be entered more than once, and the guide or the notices should not start
        // again each time.
        entered_ = true;
        NodeExt(*this).performWithDelay([this] { onFirstEnter(); }, kStartDelay);
    }
    // Picks up bulletins that waited while another scene was running.
    showBulletin();
}

void MainScene::onNodeExit() {
    if (const auto current = App::current()) {
        // Cleared only if it still points here, so a newer main scene that has already registered
        // itself is not wiped out.
        if (current->mainScene.lock().get() == this) current->mainScene.reset();
        current->trigger("MainScene_exit");
    }
    BaseScene::onNodeExit();
    // The hub's own timers stop while it is off the stage: the resume runs on the scheduler,
    // holding the hub weakly.
    const std::weak_ptr<MainScene> self = weakSelf();
    // The delay gives the next scene time to become the running one, since `bulletinBox` hangs its
    // strip there. Waiting bulletins then go on in that scene.
    platform::Scheduler::shared().scheduleOnce(
        [self](double) {
            if (const auto hub = self.lock()) hub->showBulletin();
        },
        1);
}

void MainScene::onNodeCleanup() {
    if (Session* session = Session::current()) {
        // These two pushes are registered with the session and not through `listenTo`, so
        // `stopListening` is not what ends them. Each is taken off with the handle received on
        // registration.
        if (bossPush_) session->stopListenServiceEvent("WORLDBOSS.changeWorldBossStatus", bossPush_);
        if (taskPush_) session->stopListenServiceEvent("TASK.callFromServer100", taskPush_);
    }
    // Reset even without a session, so no old handle is used again.
    bossPush_.reset();
    taskPush_.reset();
    BaseScene::onNodeCleanup();
}

}  // namespace qz
