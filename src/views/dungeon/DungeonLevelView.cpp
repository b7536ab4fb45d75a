/*
 * Builds a chapter page from the live chapter record and keeps its level map and chest bar
 * current. The constructor wires the chest taps and prepares the bar and the pointer before the
 * first loadInfo, which uses both. Each loadInfo drops the points and lines of the last pass,
 * refreshes the bar through loadAwardPrompt and lays out the attackable levels again. After the
 * page enters the scene, level store events lead to a full redraw, while a claimed chest refreshes
 * the bar alone.
 */
#include "views/dungeon/DungeonLevelView.h"

#include <cmath>
#include <numbers>
#include <string>

#include "data/TableMetaHelper.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/ScrollViewExt.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "models/ModelReply.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/RotateBy.h"
#include "platform/scene/Label.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "views/common/RepeatSprite.h"
#include "views/dungeon/DungeonLevelInfo.h"
#include "views/dungeon/DungeonLevelItem.h"
#include "views/dungeon/DungeonRewardTip.h"
#include "views/dungeon/DungeonViewHelper.h"

namespace qz {

namespace {

constexpr const char* kTag = "DUNGEON";
// Indexed by the chest count minus 1, so two chests run "TwoBoxes". loadAwardPrompt cuts the list
// to kChestPlaces first, which keeps the index within 0 to 2.
constexpr const char* kBoxTimelines[] = {"OneBox", "TwoBoxes", "ThreeBoxes"};

// numberOf can come back empty, so a missing coordinate is told apart from a real 0.
bool hasPosition(const LevelModels& level) {
    return TableMetaHelper::numberOf(level.field("x")) && TableMetaHelper::numberOf(level.field("y"));
}

}  // namespace

DungeonLevelView::DungeonLevelView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    // The options only supply the id. When the lookup finds nothing, record stays null and the
    // page gets no background, levels or listeners.
    if (options.is_object() && options.contains("record"))
        record = LevelChapterModels::exists(options["record"].value("id", Json()));
    for (int n = 1; n <= kChestPlaces; ++n)
        setHandler("box" + std::to_string(n) + "_a", [n](BaseClass& self, platform::Node&) {
            DungeonRewardTip::open(static_cast<DungeonLevelView&>(self).record, n);
        });
    if (record) {
        if (const auto plate = TableMetaHelper::getRow("level_plate", record->field("level_plate"));
            plate && plate->value("icon", Json()).is_string()) {
            auto background = platform::Sprite::create((*plate)["icon"].get<std::string>() + ".jpg");
            background->setPosition(getCenter());
            addChild(background, -1);
        }
    }
    // Must come before loadInfo: toBar swaps the layout's sprite for the timer whose percentage
    // loadAwardPrompt sets.
    bar = DungeonViewHelper::toBar(*this, "bar", false, 0);
    for (int n = 1; n <= kChestPlaces; ++n)
        if (auto glow = getNode("boxeffect" + std::to_string(n)))
            glow->runAction(platform::RepeatForever::create(platform::RotateBy::create(2.5, 360)));
    if (auto scroll = getNode<platform::ScrollView>("scrollview")) {
        scroll->getContainer()->removeAllChildren();
        // The pointer lives in the scroll container, above the points (2) and the lines (1), so it
        // scrolls with them. It is made once and only moved and shown later.
        pointer = DungeonViewHelper::newPointer();
        pointer->setAnchorPoint({0.5, 0});
        scroll->getContainer()->addChild(pointer, 3);
    }
    loadInfo();
}

void DungeonLevelView::onNodeEnter() {
    ViewStatic::onNodeEnter();
    // A node can enter the scene more than once; the flag keeps the listeners from being added
    // twice.
    if (bound_ || !record) return;
    bound_ = true;
    // A burst of store events ends in one loadInfo, because redrawSoon drops requests while
    // pending_ is set.
    listenTo(*LevelModels::store(), "change refresh",
             [this] { DungeonViewHelper::redrawSoon(*this, pending_, [this] { loadInfo(); }); });
    listenTo(*record, "get_award", [this] { loadAwardPrompt(); });
}

void DungeonLevelView::loadAwardPrompt() {
    if (!record) return;
    Json chests = record->getAwards();
    if (chests.size() > kChestPlaces) {
        printLog(kTag, "chapter %s has %d chests: the first %d shown", record->id().dump(),
                 static_cast<long long>(chests.size()), static_cast<long long>(kChestPlaces));
        chests.erase(chests.begin() + kChestPlaces, chests.end());
    }
    // The last chest's star count is the full length of the bar. With chests at 10, 20 and 30 and
    // 15 stars, the text is "15/30" and the bar stands at 50.
    const double top = chests.empty() ? 0 : ModelReply::numberOr(chests.back()["star"]);
    const int stars = record->stars();
    DungeonViewHelper::setText(*this, "stars_text",
                               std::to_string(stars) + "/" + std::to_string(static_cast<long long>(top)));
    // No chest or a top of 0: an empty bar and no holder, never a division by zero.
    if (chests.empty() || top <= 0) {
        if (bar) bar->setPercentage(0);
        for (int i = 1; i <= kChestPlaces; ++i) DungeonViewHelper::setVisible(*this, "box_" + std::to_string(i), false);
        return;
    }
    if (bar) bar->setPercentage(stars / top * 100);
    runAnimation(kBoxTimelines[chests.size() - 1]);
    const auto place = getNode("bar_pos");
    const platform::Size span = place ? place->getContentSize() : platform::Size{};
    for (std::size_t k = 0; k < chests.size(); ++k) {
        const Json& chest = chests[k];
        const std::string i = std::to_string(k + 1);
        const bool opened = chest["opened"] == true;
        // Only an earned, unclaimed chest glows. The button below stays enabled for an unearned
        // chest as well, so its rewards can be looked at in the tip.
        const bool ready = chest["active"] == true && !opened;
        DungeonViewHelper::setVisible(*this, "boxeffect" + i, ready);
        DungeonViewHelper::setVisible(*this, "get_" + i, ready);
        DungeonViewHelper::setEnabled(*this, "box" + i + "_a", !opened);
        DungeonViewHelper::setText(*this, "box" + i + "_count", DungeonViewHelper::number(chest, "star"));
        // Each holder sits at its share of the bar: a chest of 10 stars out of 30 on a width of
        // 300 lands at x 100.
        if (auto holder = getNode("box_" + i))
            holder->setPosition(span.width * ModelReply::numberOr(chest["star"]) / top, span.height / 2);
    }
}

void DungeonLevelView::loadInfo() {
    ++redraws;
    // Nodes are detached one by one instead of emptying the container, because the pointer lives
    // there too and must survive the redraw.
    for (const auto& node : points) node->removeFromParent();
    for (const auto& node : lines) node->removeFromParent();
    points.clear();
    lines.clear();
    if (pointer) pointer->setVisible(false);
    // Runs before the check for the scroll view, so the bar is refreshed even when no map can be
    // drawn.
    loadAwardPrompt();
    auto scroll = getNode<platform::ScrollView>("scrollview");
    if (!record || !scroll) return;
    const auto levels = record->getLevels();
    // The width follows the last level of the chapter, reached or not, so it does not grow with
    // progress: a last x of 1000 gives 1230.
    if (!levels.empty())
        scroll->setContentSize({ModelReply::numberOr(levels.back()->field("x")) + kContentMargin, display::height()});
    const auto& content = scroll->getContainer();

    std::optional<platform::Vec2> previous;
    for (const auto& level : levels) {
        if (!level->can_attack()) continue;
        if (!hasPosition(*level)) {
            printLog(kTag, "level %s has no position: not drawn", level->id().dump());
            continue;
        }
        const platform::Vec2 at{ModelReply::numberOr(level->field("x")), ModelReply::numberOr(level->field("y"))};
        auto point = CCBLayer::create<DungeonLevelInfo>(Json{{"record", {{"id", level->id()}}}});
        point->setAnchorPoint({0.5, 0.5});
        point->setPosition(at);
        content->addChild(point, 2);
        // The tap keeps the id and looks the level up when it happens, instead of holding on to
        // the record drawn now.
        const Json id = level->id();
        NodeExt(point).listenTap([id] { DungeonLevelItem::open(LevelModels::exists(id)); });
        points.push_back(point);
        // Joins this level to the last one drawn, skipping levels left out above. From (100, 100)
        // to (400, 500) the strip is 500 long and turned by about -53 degrees. Its anchor at the
        // middle of the left edge makes it start and turn exactly at the previous point.
        if (previous) {
            const double dx = at.x - previous->x, dy = at.y - previous->y;
            auto line = RepeatSprite::create(kLineImage, {std::hypot(dx, dy), kLineHeight});
            line->setAnchorPoint({0, 0.5});
            line->setPosition(*previous);
            // Clockwise degrees: the strip turns from the first point towards the second.
            line->setRotation(-std::atan2(dy, dx) * 180 / std::numbers::pi);
            content->addChild(line, 1);
            lines.push_back(line);
        }
        previous = at;
        // A later level without a star overrides an earlier one, so the pointer ends on the last
        // of them.
        if (level->stars() == 0 && pointer) {
            pointer->setPosition(at.x, at.y + kPointerRise);
            pointer->setVisible(true);
        }
    }
    if (previous) ScrollViewExt(scroll).scrollToCenter(*previous, true);
}

std::shared_ptr<DungeonLevelItem> DungeonLevelView::openSeq(const std::shared_ptr<LevelChapterModels>& chapter,
                                                            int index) {
    if (!chapter) return nullptr;
    const auto levels = chapter->getLevels();
    if (index < 1 || index > static_cast<int>(levels.size())) {
        printLog(kTag, "chapter %s has no level %d", chapter->id().dump(), static_cast<long long>(index));
        return nullptr;
    }
    return DungeonLevelItem::open(levels[index - 1]);
}

}  // namespace qz
