/*
 * Interrupts a running battle with a random encounter and gives the battle back afterwards. load()
 * binds the application's "fight_event", playEvent() pauses the map and shows a tip and a figure,
 * the tip's callback opens the window for the event type, and the window's closing events lead to
 * resume(), directly or through an award window. The steps pass nothing to each other but share
 * one static State, so it describes a single event at a time. Any new way out of a window must end
 * in resume(), or the map stays paused.
 */
#include "views/dungeonEvent/DungeonEventView.h"

#include <string>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "views/ViewStaticBase.h"
#include "views/ZOrderConfig.h"
#include "views/common/helper.h"
#include "views/dungeonEvent/EventTip.h"
#include "views/dungeonEvent/ExchangeEventOccur.h"
#include "views/dungeonEvent/LuckyEventOccur.h"
#include "views/dungeonEvent/QuestionEventOccur.h"
#include "views/dungeonEvent/RobAwardView.h"
#include "views/dungeonEvent/RobEventOccur.h"
#include "views/dungeonEvent/ThiefEventOccur.h"
#include "views/fight/screen/FightView.h"

namespace qz {

namespace {

constexpr const char* kWinTip = "你打败了玩家，得到了以下物品";
constexpr const char* kPaidTip = "你乖乖把金币交给玩家，得到了以下物品";

// The battle screen and the nodes are held weakly: the scene owns them, and each use has to cope
// with their being gone.
struct State {
    std::weak_ptr<App> listening;  // the application object the listener is bound to
    platform::NodeHandle blocker;
    std::weak_ptr<FightView> view;
    Json record;
    platform::NodeHandle figure;
    platform::NodeHandle window;
};

State& state() {
    static State s;
    return s;
}

// Gives 0, which stands for no event, when the record is no object or its type is missing or not a
// number.
int typeOf(const Json& record) {
    const auto type = record.is_object() ? record.find("type") : record.end();
    return type != record.end() && type->is_number() ? type->get<int>() : 0;
}

// A point of the node's parent space in the space of `to`.
platform::Vec2 placeIn(const platform::Node& node, const platform::Node& to) {
    // A node's position is given in its parent's space, so the parent does the conversion to world
    // space; without a parent the position is taken as world space already.
    const platform::Vec2 world =
        node.getParent() ? node.getParent()->convertToWorldSpace(node.getPosition()) : node.getPosition();
    return to.convertToNodeSpace(world);
}

// Returns the concrete window type, so the robber case can bind its extra events before the window
// is treated as a plain EventOccur.
template <class W>
std::shared_ptr<W> openWindow(const Json& record) {
    return W::createWithMask(Json{{"record", record}}, ZOrderConfig::Mask, "skip_event", 2, "MoveInMoveOut");
}

void showAward(const Json& rewardString, const char* tip) {
    auto award =
        RobAwardView::createWithMask(Json{{"tip", tip}, {"record", rewardString}}, ZOrderConfig::Mask, "close", 2);
    // The battle stays paused while the award is open and goes on when it closes.
    award->bind("close", [] { DungeonEventView::resume(); });
}

}  // namespace

// The fallback figure for a record without a numeric baseMercenaryId. Types 4 and 5 share one, and
// an unknown type gives 0.
int DungeonEventView::figureOf(int eventType) {
    switch (eventType) {
        case 1:
            return 180102;
        case 2:
            return 180142;
        case 3:
            return 180135;
        case 4:
        case 5:
            return 180151;
        default:
            return 0;
    }
}

// any_cast matches the exact stored type, so a FightView held as a Node pointer needs its own test
// and a dynamic cast. Raw pointers are turned into owning ones through the node's handle. Null
// when nothing matches, the pointer is null or the screen has expired.
std::shared_ptr<FightView> DungeonEventView::viewOf(const std::any& value) {
    if (const auto* p = std::any_cast<std::shared_ptr<FightView>>(&value)) return *p;
    if (const auto* p = std::any_cast<std::weak_ptr<FightView>>(&value)) return p->lock();
    if (const auto* p = std::any_cast<std::shared_ptr<platform::Node>>(&value))
        return std::dynamic_pointer_cast<FightView>(*p);
    if (const auto* p = std::any_cast<FightView*>(&value))
        return *p ? std::dynamic_pointer_cast<FightView>((*p)->handle().lock()) : nullptr;
    if (const auto* p = std::any_cast<platform::Node*>(&value))
        return *p ? std::dynamic_pointer_cast<FightView>((*p)->handle().lock()) : nullptr;
    return nullptr;
}

void DungeonEventView::load() {
    const auto current = App::current();
    // Calling this again for the same application adds no second listener, while a new application
    // object gets its own.
    if (!current || state().listening.lock() == current) return;
    state().listening = current;
    current->bind("fight_event", [](const Args& args) {
        const auto view = args.empty() ? nullptr : viewOf(args[0]);
        if (!view) {
            printLog("EVENT", "fight_event without a battle screen: ignored");
            return;
        }
        // An event without a record becomes a null Json, whose type is 0, so playEvent() returns
        // without pausing anything.
        playEvent(view, args.size() > 1 ? arg<Json>(args, 1, "fight_event", "record") : Json());
    });
}

void DungeonEventView::playEvent(const std::shared_ptr<FightView>& view, const Json& record) {
    const int type = typeOf(record);
    // A screen already taken off its scene takes no event either.
    if (!view || type == 0 || view->_pause || !view->isRunning()) return;
    if (type < 1 || type > 5) {
        printLog("EVENT", "unknown event type %d: ignored", type);
        return;
    }
    State& s = state();
    NodeExt::remove(s.blocker);  // a stale one from an event that never ended

    auto blocker = platform::Node::create();
    NodeExt::extend(blocker);
    // Covers the whole screen while the tip plays; showEventWindow() removes it when the real
    // window is due.
    blocker->setContentSize(display::size());
    NodeExt(blocker).makeTap();
    ViewStaticBase::addToRunningScene(blocker, ZOrderConfig::Mask);
    s.blocker = blocker;

    // The lookup relies on the checks above: a type other than 0 proves that the record is an
    // object.
    const auto given = record.find("baseMercenaryId");
    const Json figureId = given != record.end() && given->is_number() ? *given : Json(figureOf(type));
    // Must be stored before the tip starts, because showEventWindow() takes no arguments and reads
    // both from the state.
    s.view = view;
    s.record = record;
    view->pauseMap();

    auto tip = EventTip::build(Json{{"event_type", type}});
    // The tip is a child of the battle screen, so the screen's centre is converted into that
    // node's space.
    tip->setPosition(view->convertToNodeSpace({display::cx(), display::cy()}));
    view->addChild(tip, 100);
    // The window hangs on this callback alone, so the early return and the caught error further
    // down cost the figure but not the event.
    tip->playAnimate([] { showEventWindow(); });

    const auto role = view->getNode("event_role");
    if (role) {
        auto flash = platform::Sprite::create();
        flash->setAnchorPoint({0.5, 0.21});
        flash->setScale(1.5);
        flash->setPosition(placeIn(*role, *view));
        view->addChild(flash, 99);
        // The flash removes itself once its animation has run, so the state need not track it.
        flash->runAction(
            platform::Sequence::create({platform::Animate::create(helper::getAnimation("vfx/", 8, "event_01", 0.15)),
                                        platform::RemoveSelf::create()}));
    }

    const auto row = TableMetaHelper::getRow("mercenary", figureId);
    // The record's own roleName wins over the name in the mercenary table; with neither, the label
    // is shown empty.
    if (auto name = view->getNode<platform::Label>("event_name")) {
        const auto roleName = record.find("roleName");
        std::string text;
        if (roleName != record.end() && roleName->is_string()) {
            text = roleName->get<std::string>();
        } else if (row && row->value("name", Json()).is_string()) {
            text = (*row)["name"].get<std::string>();
        }
        name->setString(text);
        name->setVisible(true);
    }
    if (!row) {
        printLog("EVENT", "mercenary %s not found: no figure", figureId.dump());
        return;
    }
    try {
        auto figure = helper::getAnimationOfRole(figureId, "Stand");
        view->addToFightLayer(figure, 1);
        // Placed after being added to the layer, since the target space is that of the figure's
        // parent.
        if (role && figure->getParent()) figure->setPosition(placeIn(*role, *figure->getParent()));
        // Negating the scale mirrors the figure and keeps its size: 0.8 becomes -0.8.
        figure->setScaleX(-figure->getScaleX());
        // The fade runs on each direct child for one second, from invisible to opaque; the
        // figure's own opacity is not touched.
        for (const auto& child : figure->getChildren()) {
            child->setOpacity(0);
            child->runAction(platform::FadeIn::create(1));
        }
        // Kept so that resume() can take the figure off the battle screen.
        s.figure = figure;
    } catch (const Error& e) {
        printLog("EVENT", "no figure: %s", std::string(e.what()));
    }
}

void DungeonEventView::showEventWindow() {
    State& s = state();
    NodeExt::remove(s.blocker);
    // The battle may have closed while the tip was playing; then no window opens.
    if (s.view.expired()) return;
    std::shared_ptr<EventOccur> window;
    switch (typeOf(s.record)) {
        case 1:
            window = openWindow<LuckyEventOccur>(s.record);
            break;
        case 2:
            window = openWindow<QuestionEventOccur>(s.record);
            break;
        case 3:
            window = openWindow<ExchangeEventOccur>(s.record);
            break;
        case 4: {
            auto rob = openWindow<RobEventOccur>(s.record);
            // The robbery has its own fight, so the battle's layer and controls make way for it;
            // resume() brings back the layer and the pause button.
            rob->bind("on_attack", [] {
                if (const auto v = view()) {
                    v->hidePauseBtn();
                    v->hideFightLayer();
                    if (const auto name = v->getNode("event_name")) name->setVisible(false);
                }
            });
            // Paying and winning both lead to an award window first, differing in the tip, while a
            // lost fight goes straight back to the battle.
            rob->bind("give_money", [](const Args& args) { showAward(arg<Json>(args, 0, "give_money"), kPaidTip); });
            rob->bind("attack_win", [](const Args& args) { showAward(arg<Json>(args, 0, "attack_win"), kWinTip); });
            rob->bind("attack_lose", [] { resume(); });
            window = rob;
            break;
        }
        case 5:
            window = openWindow<ThiefEventOccur>(s.record);
            break;
        default:
            return;
    }
    // Bound for every type, so skipping ends any of the events in the same way.
    window->bind("skip_event", [] { resume(); });
    s.window = window;
}

// Ends the event. The state is cleared before the screen is checked, so nothing of this event is
// left for the next one even when the battle has closed meanwhile.
void DungeonEventView::resume() {
    State& s = state();
    NodeExt::remove(s.blocker);
    NodeExt::remove(s.figure);
    s.window.reset();
    // Locked before the reset, which would lose the screen that still has to be resumed.
    const auto v = s.view.lock();
    s.view.reset();
    s.record = Json();
    if (!v || !v->isRunning()) return;
    if (const auto name = v->getNode("event_name")) name->setVisible(false);
    v->showPauseBtn();
    v->showFightLayer();
    v->resumeMap();
}

// Null when no event window is open, as the handle does not keep a closed one alive.
platform::NodePtr DungeonEventView::window() {
    return state().window.lock();
}

std::shared_ptr<FightView> DungeonEventView::view() {
    return state().view.lock();
}

}  // namespace qz
