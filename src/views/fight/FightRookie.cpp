/*
 * Plays the scripted dialogue of a tutorial wave over a fight. App events are turned into time
 * codes, the wave's rows with that code are collected, the fight is paused, and step() shows one
 * row after another, each waiting for a tap on a full-screen mask. After the last row the fight
 * resumes, either at once or after a tap on a pointing hand. Callbacks that outlive a call hold a
 * weak reference to alive_, which release() drops first. That covers only this object: the view is
 * a plain pointer and must stay valid until its script has ended or the instance is released.
 */
#include "views/fight/FightRookie.h"

#include <algorithm>
#include <utility>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/Timer.h"
#include "models/RoleModels.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Director.h"
#include "platform/scene/LayerColor.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/TouchInjector.h"
#include "views/common/DialogBox.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightGuide.h"
#include "views/fight/screen/FightView.h"

namespace qz {

namespace {

constexpr const char* kTag = "FIGHT";

// The pointer itself lives on the heap and is never deleted, so no static destructor tears down
// scene nodes at program exit.
std::shared_ptr<FightRookie>& slot() {
    static auto* kept = new std::shared_ptr<FightRookie>();
    return *kept;
}

// An event without a view as its first argument gives null. The script then still plays, with no
// fight to pause or resume.
FightView* viewOf(const Args& args) {
    try {
        return arg<FightView*>(args, 0);
    } catch (const Error&) {
        return nullptr;
    }
}

// A missing or unreadable column reads 0, which matches none of the time codes.
double numberOf(const Json& row, const char* column) {
    return TableMetaHelper::numberOf(row.value(column, Json())).value_or(0);
}

std::string textOf(const Json& row, const char* column) {
    const Json v = row.value(column, Json());
    return v.is_string() ? v.get<std::string>() : "";
}

// Without a running scene the node is not attached, but the members still hold it.
void addToRunningScene(const platform::NodePtr& node, int z = 0) {
    if (platform::Scene* scene = platform::Director::shared().getRunningScene()) scene->addChild(node, z);
}

}  // namespace

const std::vector<std::pair<int, std::string>>& FightRookie::codes() {
    static const std::vector<std::pair<int, std::string>> kCodes = {
        {1, "fight_guide_start"}, {2, "fight_npc_show"},   {3, "fight_map_move_end"}, {4, "fight_fairy_can_skill"},
        {7, "boss_skill_before"}, {8, "boss_skill_after"}, {9, "hero_dead"}};
    return kCodes;
}

FightRookie* FightRookie::getInstance() {
    if (!slot()) slot() = std::make_shared<FightRookie>();
    return slot().get();
}

void FightRookie::destroyInstance() {
    // The slot is emptied before release() runs, so code called from there no longer finds the old
    // instance.
    if (auto rookie = std::exchange(slot(), nullptr)) rookie->release();
}

// Listeners are made only in the constructor. Selecting another wave on a live instance changes
// the rows but does not renew them.
FightRookie& FightRookie::init(int wave) {
    FightRookie& rookie = *getInstance();
    rookie.setSequence(wave);
    return rookie;
}

FightRookie::FightRookie() {
    if (App* bus = App::current().get()) {
        for (const auto& [code, event] : codes()) {
            const int c = code;
            // Code 4 needs a lasting listener: its event may come with too little energy, and a
            // one-time listener would be used up by that. With 49 it keeps waiting, with 50 it
            // plays.
            if (c == 4) {
                // Only the first time the pet can cast with at least 50 energy.
                listenTo(*bus, event, [this](const Args& args) {
                    Json data;
                    try {
                        data = arg<Json>(args, 1);
                    } catch (const Error&) {
                    }
                    if (TableMetaHelper::numberOf(data.value("energy", Json())).value_or(0) < kSkillEnergy) return;
                    // Stops listening before the script starts, so a further event cannot start it
                    // a second time.
                    if (App* b = App::current().get()) stopListening(*b, "fight_fairy_can_skill");
                    onType(4, viewOf(args));
                });
                continue;
            }
            listenToOnce(*bus, event, [this, c](const Args& args) { onType(c, viewOf(args)); });
        }
    }
    const platform::Size screen = display::size();
    auto band =
        platform::LayerColor::create({0, 0, 0, static_cast<std::uint8_t>(kBandOpacity)}, screen.width, kBandHeight);
    band->setPosition(0, kBandY);
    band->setVisible(false);
    bgLayer = NodeExt::extend(band);
    addToRunningScene(bgLayer, ZOrderConfig::Create);

    touch_mask = NodeExt::extend(platform::Node::create());
    touch_mask->setContentSize(screen);
    touch_mask->setVisible(false);
    // The mask is hidden before the next step runs, and play() shows it again when the new bubble
    // has arrived. onTap_ is emptied before the call, so one tap advances the script by one line
    // only.
    NodeExt(touch_mask).makeTap([this] {
        if (!touch_mask->isVisible()) return;
        touch_mask->setVisible(false);
        if (auto next = std::exchange(onTap_, nullptr)) next();
    });
    addToRunningScene(touch_mask, ZOrderConfig::Create + 1);
}

FightRookie::~FightRookie() {
    if (!released()) release();
}

// May be called more than once; later calls do nothing. alive_ goes first, so delayed callbacks
// find it expired and leave the members alone.
void FightRookie::release() {
    if (released()) return;
    alive_.reset();
    for (platform::NodePtr* node : {&bgLayer, &touch_mask, &hand}) {
        if (*node) (*node)->removeFromParent();
        node->reset();
    }
    bubbles_.clear();
    onTap_ = nullptr;
    Controller::release();
}

void FightRookie::setSequence(int wave) {
    sequence = wave;
    tabledata = Json::array();
    for (const Json& row : TableMetaHelper::getRows("battle_rookie"))
        if (numberOf(row, "sequence") == wave) tabledata.push_back(row);
    // Rows play in order of id; rows with equal ids keep their table order.
    std::stable_sort(tabledata.begin(), tabledata.end(),
                     [](const Json& a, const Json& b) { return numberOf(a, "id") < numberOf(b, "id"); });
}

void FightRookie::onType(int code, FightView* view) {
    Json rows = Json::array();
    for (const Json& row : tabledata)
        if (numberOf(row, "time") == code) rows.push_back(row);
    playAll(rows, view);
}

void FightRookie::playAll(const Json& rows, FightView* view) {
    // Leaves before the pause when there is nothing to play, since no later step would resume the
    // fight.
    if (!rows.is_array() || rows.empty()) return;
    if (view) view->pauseFight();
    step(rows, 0, view);
}

// The callback keeps its own copy of `rows` because it runs on a later tap, long after the
// caller's list is gone.
void FightRookie::step(const Json& rows, std::size_t index, FightView* view) {
    const std::weak_ptr<bool> alive = alive_;
    play(
        rows[index],
        [this, alive, rows, index, view] {
            if (alive.expired()) return;
            const Json& row = rows[index];
            // Emitted when the line has been tapped away, not when it appears.
            if (numberOf(row, "npcshow") == 1) emit("show_other_heros");
            if (index + 1 < rows.size()) {
                step(rows, index + 1, view);
                return;
            }
            // Only the last row gets here. With a hand to show, the fight stays paused and the
            // hand's tap resumes it.
            if (!textOf(row, "vfx_place").empty()) {
                hideDialog();
                showHand(row, view);
                return;
            }
            // The resume comes after "end": its view delay must run on a running view.
            if (numberOf(row, "time") == 9) emit("end");
            // A listener of "end" may have destroyed this instance, and then no member may be
            // touched.
            if (alive.expired()) return;
            hideDialog();
            if (touch_mask) touch_mask->setVisible(false);
            resume(view);
        },
        view);
}

void FightRookie::resume(FightView* view) {
    if (view) view->resumeFight();
}

void FightRookie::play(const Json& row, std::function<void()> next, FightView*) {
    Json options = {{"quality", 6}, {"name", row.value("name", Json())}, {"dialogue", row.value("dialogue", Json(""))}};
    Json icon = row.value("icon", Json());
    // The placeholder name is swapped for the current role's name. Without a role it stays as it
    // is, while the portrait still comes from avatarHead().
    if (textOf(row, "name") == kPlayer) {
        if (const auto role = RoleModels::curRole()) options["name"] = role->field("name");
        icon = FightGuide::avatarHead();
    }
    // A line without a portrait shows the name only.
    if (icon.is_string() && !icon.get<std::string>().empty()) options["icon"] = icon;
    const bool right = numberOf(row, "scale_side") == 2;
    bgLayer->setVisible(true);
    std::shared_ptr<DialogBox> bubble;
    try {
        bubble = CCBLayer::create<DialogBox>(options, right ? "style_2" : "style_1");
    } catch (const Error& e) {
        // A missing portrait must not stop the script: the line goes without it.
        printLog(kTag, "battle_rookie row %s: %s; the line is shown without its portrait", row.value("id", Json()),
                 e.what());
        options.erase("icon");
        bubble = CCBLayer::create<DialogBox>(options, right ? "style_2" : "style_1");
    }
    // The older bubbles move up by the height of the new one while it slides in from below the
    // band. With h = 80 the new one goes from y = -80 to 0 and the one before it from 0 to 80.
    const double h = bubble->getContentSize().height;
    // Must run before the new bubble joins bubbles_, or it would be moved too and counted against
    // the limit.
    fadeOutDialog(h);
    const double x = right ? display::width() - bubble->getContentSize().width - kMargin : kMargin;
    bubble->setPosition(x, -h);
    bgLayer->addChild(bubble);
    bubbles_.push_back(bubble);
    const std::weak_ptr<bool> alive = alive_;
    bubble->moveBy(kSlideSeconds, {0, h}, [this, alive, next = std::move(next)]() mutable {
        if (alive.expired()) return;
        // Only now: a tap while the bubble slides in is not heard.
        onTap_ = std::move(next);
        touch_mask->setVisible(true);
    });
}

void FightRookie::hideDialog() {
    for (const auto& bubble : bubbles_) bubble->removeFromParent();
    bubbles_.clear();
    if (bgLayer) bgLayer->setVisible(false);
}

void FightRookie::fadeOutDialog(double height) {
    for (const auto& bubble : bubbles_) bubble->moveBy(kSlideSeconds, {0, height});
    // With three bubbles standing, the oldest leaves the list, and play() then adds the new one,
    // which makes three again.
    if (static_cast<int>(bubbles_.size()) < kMaxBubbles) return;
    // The oldest goes on up and out, so at most three stand in the band.
    const std::shared_ptr<DialogBox> oldest = bubbles_.front();
    bubbles_.erase(bubbles_.begin());
    // The loop above has already given this bubble a move. Without the stop it would travel twice
    // the height.
    oldest->stopAllActions();
    // Weak references, since the band and its bubbles may be gone before the moves end. The bubble
    // is no longer in bubbles_, so it removes itself.
    oldest->moveBy(kSlideSeconds, {0, height}, [weak = std::weak_ptr<DialogBox>(oldest), height] {
        if (auto b = weak.lock())
            b->moveBy(kPushOutSeconds, {0, height}, [weak] {
                if (auto gone = weak.lock()) gone->removeFromParent();
            });
    });
}

void FightRookie::showHand(const Json& row, FightView* view) {
    const std::string place = textOf(row, "vfx_place");
    // A bad anchor name must not leave the fight paused, so it resumes without a hand.
    if (!display::isAnchorName(place)) {
        printLog(kTag, "battle_rookie row %s: vfx_place \"%s\" is no display anchor, the fight goes on",
                 row.value("id", Json()), place);
        if (touch_mask) touch_mask->setVisible(false);
        resume(view);
        return;
    }
    const platform::Vec2 a = display::anchorPoint(display::anchorType(place));
    // The target is the anchor's share of the screen plus the row's offsets. On a 1000 x 600
    // screen, anchor (1, 0) with offsets -120 and 80 gives (880, 80).
    const platform::Vec2 p{display::width() * a.x + numberOf(row, "position_x"),
                           display::height() * a.y + numberOf(row, "position_y")};
    auto arrow = platform::Sprite::create(kArrow);
    const platform::Size size = arrow->getContentSize();
    hand = NodeExt::extend(platform::Node::create());
    // The node is twice as wide as the arrow, which fills its left half, so the tap area reaches
    // over the target. For an arrow 60 wide it spans p.x - 110 to p.x + 10, and the arrow ends at
    // p.x - 50.
    hand->setContentSize({size.width * 2, size.height});
    hand->setAnchorPoint({0.5, 0.5});
    hand->setPosition(p.x - kHandLeft, p.y);
    arrow->setAnchorPoint({0, 0.5});
    arrow->setPosition(0, size.height / 2);
    hand->addChild(arrow);
    // The two moves cancel out, so the arrow does not drift however long it waits.
    arrow->runAction(platform::RepeatForever::create(
        platform::Sequence::create({platform::MoveBy::create(kHandStep, {kHandNudge, 0}),
                                    platform::MoveBy::create(kHandStep, {-kHandNudge, 0})})));
    addToRunningScene(hand, ZOrderConfig::Create + 2);
    auto tapped = std::make_shared<bool>(false);
    const std::weak_ptr<bool> alive = alive_;
    NodeExt(hand).makeTap([this, alive, tapped, view, p] {
        // The shared flag lets only the first tap through; another one during the delay would
        // resume and tap again.
        if (alive.expired() || std::exchange(*tapped, true)) return;
        resume(view);
        // On the global timer: the fight's layers may be paused again by then.
        timer::setTimeout(
            [this, alive, p] {
                if (alive.expired()) return;
                // The hand has to go before the injected tap, because it covers the same point and
                // would take the tap itself.
                if (hand) hand->removeFromParent();
                hand.reset();
                platform::TouchInjector(platform::Director::shared().eventDispatcher()).tap(p);
            },
            kTapDelay);
    });
}

}  // namespace qz
