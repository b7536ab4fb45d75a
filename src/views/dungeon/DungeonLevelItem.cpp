/*
 * Runs the card of one level, where the player picks one of up to three difficulties, sees its
 * rewards and enemies, and starts a fight or a mop-up. The difficulty in chosen is the shared
 * state: onTabTap sets it, then redraws the texts and reloads both lists from it. A timer repeats
 * only the cheap redraw. A challenge goes through the record's check and two server requests, and
 * only when both have answered is the fight started and the card closed.
 */
#include "views/dungeon/DungeonLevelItem.h"

#include <optional>
#include <set>
#include <string>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/ScrollViewExt.h"
#include "models/LevelModels.h"
#include "models/ModelReply.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/FadeIn.h"
#include "platform/actions/FadeOut.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/ProgressTo.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "sdk/AnalyticsUtil.h"
#include "views/common/Article.h"
#include "views/common/CardHead.h"
#include "views/common/TableListView.h"
#include "views/common/helper.h"
#include "views/dungeon/DungeonFightStart.h"
#include "views/dungeon/DungeonViewHelper.h"

namespace qz {

namespace {

constexpr const char* kTag = "DUNGEON";
constexpr double kFlagTime = 0.5;
constexpr double kFadeTime = 0.2;
constexpr double kCellMargin = 20;
constexpr double kCellGap = 2;
constexpr double kHeadWidth = 80;
constexpr double kHeadHeight = 100;
constexpr double kHeadScale = 0.9;

// Difficulties count from 1 and the names from 0, so difficulty 1 reads names[0]. There is no
// range check: callers must keep to 1 to 3.
const std::string& kind(int difficulty) {
    static const std::string names[] = {LevelModels::kNames[0], LevelModels::kNames[1], LevelModels::kNames[2]};
    return names[difficulty - 1];
}

std::string flagOf(int difficulty) {
    return "flag_" + std::to_string(difficulty);
}

}  // namespace

// Hands over only the id, from which the constructor finds the live record again. Without a level
// no card is made and the result is null.
std::shared_ptr<DungeonLevelItem> DungeonLevelItem::open(const std::shared_ptr<LevelModels>& level) {
    if (!level) return nullptr;
    return createWithMask({{"record", {{"id", level->id()}}}});
}

// Picks the hardest difficulty that has teams and is opened by stars, where difficulty k needs k -
// 1 stars. If all three have teams, 1 star gives 2 and 2 stars give 3. Difficulty 1 is the
// fallback, whether or not it has teams.
int DungeonLevelItem::firstDifficulty(const LevelModels& level) {
    if (level.getTeams("hard") && !level.getTeams("normal"))
        printLog(kTag, "level %s has hard teams but no normal ones: hard never opens", level.id().dump());
    int first = 1;
    for (int k = 2; k <= 3; ++k)
        if (level.getTeams(kind(k)) && level.stars() >= k - 1) first = k;
    return first;
}

// The parts that need no level are set up first. Without a record the constructor stops after
// them, which is why the challenge and mop-up handlers check the record themselves.
DungeonLevelItem::DungeonLevelItem(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    if (options.is_object() && options.contains("record"))
        record = LevelModels::exists(options["record"].value("id", Json()));
    // Must come before the first onTabTap, which looks the flags up as progress timers.
    for (int k = 1; k <= 3; ++k) DungeonViewHelper::toBar(*this, flagOf(k), true, 50);
    if (auto wipe = getNode("wipe_btn")) {
        auto caption = platform::Sprite::create(kWipeCaption);
        caption->setPosition(50, 44);
        wipe->addChild(caption);
    }
    enemies = TableListView::replaceCCB(getNode<platform::ScrollView>("array_scroll"));
    if (enemies) {
        enemies->setRowCells(2);
        enemies->setOffset(5);
    }
    setHandler("back_btn", [](BaseClass& self, platform::Node&) { static_cast<DungeonLevelItem&>(self).remove(); });
    setHandler("challenge_btn",
               [](BaseClass& self, platform::Node&) { static_cast<DungeonLevelItem&>(self).onChallenge(); });
    setHandler("wipe_btn", [](BaseClass& self, platform::Node&) { static_cast<DungeonLevelItem&>(self).onWipe(); });
    setHandler("wipe_cold_btn",
               [](BaseClass& self, platform::Node&) { static_cast<DungeonLevelItem&>(self).onWipe(); });
    setHandler("array_btn", [](BaseClass&, platform::Node&) { DungeonFightStart::openAlign(); });
    if (!record) return;
    // onTabTap sets the tab, the header and the flag again on each switch but does not touch the
    // star, so the star of a missing difficulty has to be hidden here.
    for (int k = 2; k <= 3; ++k) {
        if (hasTeams(k)) continue;
        for (const std::string& name : {kind(k) + "_tab_btn", kind(k), kind(k) + "_star", flagOf(k)})
            DungeonViewHelper::setVisible(*this, name, false);
    }
    // Not animated, because there is no earlier choice whose flag could run back.
    onTabTap(firstDifficulty(*record), false);
}

void DungeonLevelItem::onNodeEnter() {
    ViewStatic::onNodeEnter();
    // A node can enter the scene more than once; the flag keeps the taps, the timer and the event
    // from being bound a second time.
    if (bound_ || !record) return;
    bound_ = true;
    // Tab buttons ignore a touch that moved: they are touch listeners, not buttons.
    for (int k = 1; k <= 3; ++k) {
        if (auto tab = getNode(kind(k) + "_tab_btn")) {
            // Weak, so the tap listener does not keep the card alive.
            platform::NodeHandle self = shared_from_this();
            NodeExt(tab).listenTap([self, k] {
                if (auto card = std::dynamic_pointer_cast<DungeonLevelItem>(self.lock())) card->onTabTap(k, true);
            });
        }
    }
    // Once a second the stars, the attempts left and the buttons are brought in step with the
    // record, so a change to it needs no event of its own to show here.
    NodeExt(shared_from_this()).schedule([this] { redraw(); }, 1);
    // The result popup hangs on the record's event and not on the button, so onWipe need not wait
    // for an answer.
    listenTo(*record, "wipe_results", [](const Args& args) { DungeonFightStart::showWipeResults(args); });
}

bool DungeonLevelItem::hasTeams(int difficulty) const {
    return record && record->getTeams(kind(difficulty)).has_value();
}

// Switches the card to another difficulty. A tap on the current one does nothing, which avoids
// rebuilding the lists. A difficulty that is not yet open can still be looked at; redraw then
// disables the fight.
void DungeonLevelItem::onTabTap(int difficulty, bool animated) {
    if (difficulty == chosen || difficulty < 1 || difficulty > 3) return;
    const int previous = chosen;
    // Set before the reloads at the end, since redraw, loadRewards and loadEnemies all read it.
    chosen = difficulty;
    for (int k = 1; k <= 3; ++k) {
        const bool shown = hasTeams(k);
        for (const std::string& name : {kind(k) + "_tab_btn", kind(k), flagOf(k)})
            DungeonViewHelper::setVisible(*this, name, shown);
    }
    // The loop has just shown every tab that has teams, the previous one included, so the chosen
    // tab is hidden after it.
    DungeonViewHelper::setVisible(*this, kind(difficulty) + "_tab_btn", false);

    auto award = getNode("award");
    auto header = getNode(kind(difficulty));
    const double headerX = header ? header->getPositionX() : 0;
    if (animated && award) {
        // The children fade while their parent jumps to the new header. They are gone after 0.2 s
        // and start to return after 0.3 s, and the parent moves at 0.2 + 0.1 = 0.3 s, so the jump
        // is not seen. A change to one of these times must be matched in the other.
        for (const auto& child : award->getChildren())
            child->runAction(
                platform::Sequence::create({platform::FadeOut::create(kFadeTime), platform::DelayTime::create(0.1),
                                            platform::FadeIn::create(kFadeTime)}));
        platform::NodeHandle holder = award;
        award->runAction(platform::Sequence::create(
            {platform::DelayTime::create(kFadeTime + 0.1), platform::CallFunc::create([holder, headerX] {
                 if (auto node = holder.lock()) node->setPositionX(headerX);
             })}));
        if (auto old = getNode<platform::ProgressTimer>(flagOf(previous))) {
            old->runAction(platform::MoveBy::create(kFlagTime, {0, old->getContentSize().height / 2}));
            // The old flag runs back to half in the same half second in which the new one fills
            // up.
            old->runAction(platform::ProgressTo::create(kFlagTime, 50));
        }
        if (auto flag = getNode<platform::ProgressTimer>(flagOf(difficulty))) {
            flag->runAction(platform::MoveBy::create(kFlagTime, {0, -flag->getContentSize().height / 2}));
            flag->runAction(platform::ProgressTo::create(kFlagTime, 100));
        }
    } else {
        if (award) award->setPositionX(headerX);
        // Without animation all three flags are set outright, so the result does not depend on
        // their earlier state.
        for (int k = 1; k <= 3; ++k)
            if (auto flag = getNode<platform::ProgressTimer>(flagOf(k))) {
                flag->setPercentage(k == difficulty ? 100 : 50);
                flag->setPositionY(k == difficulty ? kFlagHighY : kFlagLowY);
            }
    }
    redraw();
    loadRewards();
    loadEnemies();
}

// Safe to repeat every second because it changes only texts, visibility and button states. The
// reward and enemy lists are left to onTabTap, so a player's scrolling is not reset.
void DungeonLevelItem::redraw() {
    if (!record || chosen == 0) return;
    const int stars = record->stars();
    const char* marks[] = {"easy_star", "normal_star", "hard_star"};
    for (int k = 1; k <= 3; ++k)
        if (auto mark = getNode(marks[k - 1]); mark && !mark->getChildren().empty())
            mark->getChildren().front()->setVisible(stars >= k);
    // An arrow appears once the next difficulty exists and has been opened: 1 star for the second,
    // 2 for the third.
    DungeonViewHelper::setVisible(*this, "normal_arrow", hasTeams(2) && stars >= 1);
    DungeonViewHelper::setVisible(*this, "hard_arrow", hasTeams(3) && stars >= 2);
    DungeonViewHelper::setText(*this, "name_text",
                               record->field("name").is_string() ? record->field("name").get<std::string>() : "");
    const Json fields = record->attributes();
    DungeonViewHelper::setText(*this, "strength_txt", DungeonViewHelper::number(fields, "phy"));
    // The attempts left are the allowed times less the fights done: 10 allowed and 3 done show 7.
    DungeonViewHelper::setText(*this, "left_txt",
                               std::to_string(static_cast<long long>(ModelReply::numberOr(record->get("times")) -
                                                                     ModelReply::numberOr(record->get("fightCount")))));
    const Json rewards = record->getRewards(kind(chosen));
    DungeonViewHelper::setText(*this, "coin_txt", DungeonViewHelper::number(rewards, "coin"));
    DungeonViewHelper::setText(*this, "lingqi_txt", DungeonViewHelper::number(rewards, "reiki"));
    DungeonViewHelper::setText(*this, "meng", DungeonViewHelper::number(rewards, "animalExp"));

    // The same rule as in firstDifficulty: with 1 star, difficulties 1 and 2 can be fought and 3
    // cannot.
    const bool mayFight = chosen <= stars + 1;
    DungeonViewHelper::setEnabled(*this, "challenge_btn", mayFight);
    DungeonViewHelper::setEnabled(*this, "wipe_btn", mayFight);
    DungeonViewHelper::drawWipeButtons(*this, *record, chosen);
}

void DungeonLevelItem::loadRewards() {
    auto strip = getNode<platform::ScrollView>("scrollview");
    if (!strip || !record) return;
    const Json rewards = record->getRewards(kind(chosen));
    Json items = Json::array();
    // An item listed twice is shown once, and its first entry wins. Ids are compared as JSON text,
    // so the number 5 and the string "5" count as different, while entries without an id share one
    // key and only the first of them stays.
    std::set<std::string> seen;
    if (rewards.is_object() && rewards["items"].is_array())
        for (const Json& item : rewards["items"])
            if (seen.insert(item.value("id", Json()).dump()).second) items.push_back(item);
    helper::fillXListView(*strip, kCellGap, items, [](const Json& item, int) -> platform::NodePtr {
        auto icon = CCBLayer::create<Article>(item);
        icon->hideNum();
        icon->showInfo();
        const platform::Size size = icon->getContentSize();
        auto cell = platform::Node::create();
        // The cell is 20 wider than the icon, which sits in its middle, leaving 10 free on either
        // side.
        cell->setContentSize({size.width + kCellMargin, size.height});
        icon->setAnchorPoint({0.5, 0.5});
        icon->setPosition({cell->getContentSize().width / 2, size.height / 2});
        cell->addChild(icon);
        return cell;
    });
    // The strip may still be scrolled from the previous difficulty.
    ScrollViewExt(strip).scrollToLeft();
}

// Finds the enemies' heads through three tables: a team id gives the npc_team row, its text names
// the npcs, and each npc's name finds the mercenary row that the head is drawn from. The text
// "101:1#102:3" gives npcs 101 and 102, in that order.
void DungeonLevelItem::loadEnemies() {
    if (!enemies || !record) return;
    Json heads = Json::array();
    const auto teams = record->getTeams(kind(chosen));
    for (const Json& teamId : teams ? *teams : Json::array()) {
        const auto row = TableMetaHelper::getRow("npc_team", teamId);
        const Json team = row ? row->value("team", Json()) : Json();
        if (!team.is_string()) {
            printLog(kTag, "npc_team %s has no team text: skipped", teamId.dump());
            continue;
        }
        for (const std::string& entry : common::splitList(team.get<std::string>(), "#")) {
            const auto colon = entry.find(':');
            // Both sides of the colon must be there, so "101", ":3" and "101:" are skipped. The
            // position is only required to be present; its value is not used for the list.
            if (colon == std::string::npos || colon == 0 || colon + 1 == entry.size()) {
                printLog(kTag, "team entry \"%s\" of npc_team %s is not npc:pos: skipped", entry, teamId.dump());
                continue;
            }
            const auto npc = TableMetaHelper::getRow("npc", Json(entry.substr(0, colon)));
            // An npc without a row, or below without a card of its name, is left out with no log
            // line.
            if (!npc) continue;
            const auto card = TableMetaHelper::getRowByField("mercenary", npc->value("name", Json()), "name");
            if (card) heads.push_back(*card);
        }
    }
    enemies->load(heads, [](const Json& card, int, platform::TableView&) -> platform::NodePtr {
        auto cell = platform::Node::create();
        cell->setContentSize({kHeadWidth, kHeadHeight});
        auto head = CCBLayer::create<CardHead>();
        head->loadInfo(card);
        head->hideLv();
        head->showName();
        head->setScale(kHeadScale);
        head->setAnchorPoint({0.5, 0.5});
        head->setPosition({kHeadWidth / 2, kHeadHeight / 2});
        cell->addChild(head);
        return cell;
    });
}

// Passes the level's strength cost and one fight to the record's check, and goes on only in the
// callback. The card is held weakly throughout, so closing it while something is pending ends the
// start quietly.
void DungeonLevelItem::onChallenge() {
    if (!record || starting_) return;
    std::weak_ptr<DungeonLevelItem> weak = std::static_pointer_cast<DungeonLevelItem>(shared_from_this());
    record->checkFight(ModelReply::numberOr(record->get("phy")), 1, [weak] {
        auto card = weak.lock();
        // Checked again because two quick taps can both pass the first test before either callback
        // has run.
        if (!card || card->starting_) return;
        card->starting_ = true;
        const Json id = card->record->id();
        // Both requests go out at once; the fight waits for both answers, so a refused charge
        // never fights and a failed event request fights without an event.
        auto charged = std::make_shared<std::optional<bool>>();
        // An empty optional means no answer yet, which differs from an answer of false or a null
        // event. Both values are shared because the reply handlers outlive this function.
        auto event = std::make_shared<std::optional<Json>>();
        // Runs after each answer, in whichever order they come: the first call finds the other
        // value still empty and returns, the second goes on.
        auto settle = [weak, charged, event] {
            if (!*charged || !*event) return;
            auto live = weak.lock();
            if (!live) return;
            // Cleared whether or not the charge went through, so the player can try again after a
            // refusal.
            live->starting_ = false;
            if (**charged) live->fight(**event);
        };
        ModelReply::send(kTag, "INSTANCE.reducePhysical", {{"baseInstanceNpcId", id}},
                         [charged, settle](const Json& error, const Json&) {
                             *charged = !ModelReply::failed(error);
                             settle();
                         });
        ModelReply::send(kTag, "INSTANCE.getInstanceEvent", {{"baseInstanceNpcId", id}},
                         [event, settle](const Json& error, const Json& reply) {
                             // A reply whose type is missing or 0 counts as no event, just like a
                             // failed request.
                             const bool some = !ModelReply::failed(error) && reply.is_object() &&
                                               reply.contains("type") && ModelReply::numberOr(reply["type"]) != 0;
                             *event = some ? reply : Json();
                             settle();
                         });
        // Recorded once the requests have been sent, without waiting for their answers.
        AnalyticsUtil::startLevel(id);
    });
}

// Collects what DungeonFightStart reads. The star is the chosen difficulty, and its teams fall
// back to an empty list.
void DungeonLevelItem::fight(const Json& event) {
    Json options = {{"record", record->id()},
                    {"npc_teams", record->getTeams(kind(chosen)).value_or(Json::array())},
                    {"level_id", record->id()},
                    {"star", chosen}};
    // Left out when null, and the start then falls back to its own null event.
    if (!event.is_null()) options["event"] = event;
    DungeonFightStart::start(options, true);
    // The options hold copies, so the card can go as soon as the fight has been started.
    remove();
}

void DungeonLevelItem::onWipe() {
    if (record) DungeonViewHelper::wipe(record, chosen);
}

}  // namespace qz
