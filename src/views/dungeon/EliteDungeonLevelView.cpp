/*
 * Runs the elite chapter screen: a strip of level cells, a panel for the chosen one and buttons to
 * the neighbouring chapters. Everything passes through draw(), which either rebuilds the strip or
 * just reloads the panel, depending on `rebuild`. Entering the scene and step() set that flag,
 * while draw() and choose() recompute it from the chosen level, so that a win which may open
 * another level leads to a full rebuild. `chosen` is one of `cells`, and choose() keeps the strip,
 * the panel and the flag in step.
 */
#include "views/dungeon/EliteDungeonLevelView.h"

#include <string>

#include "lib/App.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/ScrollViewExt.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "models/ModelReply.h"
#include "platform/scene/ScrollView.h"
#include "platform/ui/ControlButton.h"
#include "views/common/helper.h"
#include "views/dungeon/Chain.h"
#include "views/dungeon/DungeonViewHelper.h"
#include "views/dungeon/EliteDungeonInfo.h"
#include "views/dungeon/EliteDungeonLevelInfo.h"

namespace qz {

namespace {

// Rotations of chain_1 to chain_3, in that order; the loop over the chains reads index i - 1, so
// the count here must match its bound.
constexpr double kChainTurns[] = {20, -45, 20};
const platform::Color3B kGrey{128, 128, 128};

}  // namespace

EliteDungeonLevelView::EliteDungeonLevelView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    if (options.is_object() && options.contains("record"))
        record = LevelChapterModels::exists(options["record"].value("id", Json()));
    setHandler("close_btn", [](BaseClass& self, platform::Node&) {
        auto& view = static_cast<EliteDungeonLevelView&>(self);
        // Emitted before the removal, so listeners run while the view is still in the scene.
        view.emit("close");
        view.remove();
    });
    setHandler("prev_btn",
               [](BaseClass& self, platform::Node&) { static_cast<EliteDungeonLevelView&>(self).step(-1); });
    setHandler("next_btn", [](BaseClass& self, platform::Node&) { static_cast<EliteDungeonLevelView&>(self).step(1); });
    for (int i = 1; i <= 3; ++i)
        if (auto chain = getNode<Chain>("chain_" + std::to_string(i))) chain->setRotation(kChainTurns[i - 1]);
}

void EliteDungeonLevelView::onNodeEnter() {
    ViewStatic::onNodeEnter();
    // Entering again must not start the chains twice or add a second win listener, which would
    // draw twice for each win.
    if (bound_) return;
    bound_ = true;
    for (int i = 1; i <= 3; ++i)
        if (auto chain = getNode<Chain>("chain_" + std::to_string(i))) chain->Start();
    listenTo(app(), "win_a_fight", [this] { draw(); });
    rebuild = true;
    draw();
}

std::shared_ptr<EliteDungeonInfo> EliteDungeonLevelView::panel() const {
    return getNode<EliteDungeonInfo>("info");
}

// Looks the chapter up by id arithmetic: from id 53, a step of -1 asks for 52 and a step of 1 for
// 54. Null at either end of the elite chapters.
std::shared_ptr<LevelChapterModels> EliteDungeonLevelView::neighbour(int by) const {
    if (!record) return nullptr;
    // Only an elite chapter counts: the normal chapter below the first elite one is no step.
    auto other = LevelChapterModels::exists(ModelReply::numberOr(record->field("id")) + by);
    if (!other || ModelReply::numberOr(other->field("type")) == 0) return nullptr;
    return other;
}

void EliteDungeonLevelView::draw() {
    if (!record) return;
    if (!rebuild) {
        if (chosen && panel()) panel()->loadInfo({{"record", {{"id", chosen->record->id()}}}});
    } else {
        const auto prev = neighbour(-1);
        const auto next = neighbour(1);
        // Going back needs just an existing chapter, going forward also one that can be attacked.
        // step() itself tests existence alone, so this button state is what holds the player at a
        // closed chapter.
        const bool nextOpen = next && next->can_attack();
        DungeonViewHelper::setVisible(*this, "prev_btn", static_cast<bool>(prev));
        DungeonViewHelper::setEnabled(*this, "prev_btn", static_cast<bool>(prev));
        DungeonViewHelper::setVisible(*this, "next_btn", nextOpen);
        DungeonViewHelper::setEnabled(*this, "next_btn", nextOpen);
        DungeonViewHelper::setText(*this, "name_txt",
                                   record->field("name").is_string() ? record->field("name").get<std::string>() : "");
        // Elite chapter ids are offset by kEliteBase, so id 53 is shown as 第3章.
        DungeonViewHelper::setText(
            *this, "chapter",
            "第" + std::to_string(static_cast<long long>(ModelReply::numberOr(record->field("id")) - kEliteBase)) +
                "章");
        // The old cells are dropped before the fill, whose callback appends the new ones and sets
        // `chosen` afresh.
        cells.clear();
        chosen.reset();
        auto strip = getNode<platform::ScrollView>("scroll");
        Json ids = Json::array();
        for (const auto& level : record->getLevels()) ids.push_back(level->id());
        if (strip) {
            helper::fillXListView(*strip, kCellGap, ids, [this](const Json& id, int) -> platform::NodePtr {
                // The cell gets nothing but the id and finds the live record itself.
                auto cell = CCBLayer::create<EliteDungeonLevelInfo>(Json{{"record", {{"id", id}}}});
                cell->unpick();
                cells.push_back(cell);
                if (cell->record && cell->record->can_attack()) {
                    // Each attackable cell overwrites the choice, so the last one visited ends up
                    // chosen: with levels 1 to 3 open out of 5, that is level 3.
                    chosen = cell;
                    // The listener belongs to the cell, so a strong pointer inside it would make
                    // the cell keep itself alive.
                    std::weak_ptr<EliteDungeonLevelInfo> weakCell = cell;
                    // The cell is the screen's child, so its listener never outlives the screen.
                    NodeExt(cell).listenTap([this, weakCell] {
                        if (auto live = weakCell.lock()) choose(live);
                    });
                } else {
                    // A closed level gets no tap listener; the cascade carries the grey on to the
                    // cell's children.
                    cell->setColor(kGrey);
                    cell->setCascadeColorEnabled(true);
                }
                return cell;
            });
        }
        // Waits until the strip is filled, since choosing needs the full list of cells and scrolls
        // to the chosen one.
        if (chosen) choose(chosen);
    }
    rebuild = false;
    // A level not yet won on easy is one a win opens the next from: rebuild then.
    if (chosen && chosen->record) rebuild = !chosen->record->getCanWipe("easy");
}

void EliteDungeonLevelView::choose(const std::shared_ptr<EliteDungeonLevelInfo>& cell) {
    if (!cell || !cell->record) return;
    // Only picked cells are reset, which keeps at most one cell uncovered. Tapping the chosen cell
    // again skips this and reloads the panel and recentres the strip.
    for (const auto& other : cells)
        if (other != cell && other->picked()) other->unpick();
    chosen = cell;
    cell->pick();
    if (panel()) panel()->loadInfo({{"record", {{"id", cell->record->id()}}}});
    if (auto strip = getNode<platform::ScrollView>("scroll")) {
        // Position plus half the size gives the cell's centre: x 200 and width 100 give 250.
        const platform::Vec2 at{cell->getPositionX() + cell->getContentSize().width / 2,
                                cell->getPositionY() + cell->getContentSize().height / 2};
        ScrollViewExt(strip).scrollToCenter(at, true);
    }
    // The flag must follow the newly chosen level, because the next win redraws for this one and
    // not for the level chosen before.
    rebuild = !cell->record->getCanWipe("easy");
}

void EliteDungeonLevelView::step(int by) {
    const auto other = neighbour(by);
    if (!other) return;
    // The new chapter needs its own strip, so the flag is forced whatever the last chosen level
    // left in it.
    record = other;
    rebuild = true;
    draw();
}

}  // namespace qz
