/*
 * Shows dialogue rows as bubbles that climb a dark band, one per tap. show() builds the view, lets
 * the caller attach its listeners and plays the first passage; later taps on "content" call
 * playNext(). `moving_` counts the running animations, and a new passage has to wait until it is
 * back at 0.
 */
#include "views/rookie/StoryView.h"

#include <utility>

#include "lib/Display.h"
#include "lib/NodeExt.h"
#include "platform/scene/Layer.h"
#include "platform/scene/LayerColor.h"
#include "views/ZOrderConfig.h"

namespace qz {

std::shared_ptr<StoryView> StoryView::show(const Json& options, const std::function<void(StoryView&)>& prepare) {
    if (!display::getRunningScene()) return nullptr;
    auto view = build(options);
    centre(*view);
    addToRunningScene(view, ZOrderConfig::StoryView);
    if (const auto content = view->getChildByName("content")) {
        // Taps stop here: the battle below never sees them.
        NodeExt(content).makeTap([weak = std::weak_ptr<StoryView>(view)](const platform::Touch*) {
            if (const auto self = weak.lock()) self->playNext();
        });
    }
    if (prepare) prepare(*view);
    view->playNext();
    return view;
}

StoryView::StoryView(const Json& options) : ViewStatic(options) {
    if (options.contains("passages") && options["passages"].is_array())
        for (const Json& row : options["passages"]) passages.push_back(row);
    setContentSize(display::size());

    auto band = platform::LayerColor::create({0, 0, 0, 100}, display::width(), kBandHeight);
    band->setPosition(0, kBandBottom);
    band->setName("bg");
    addChild(band);

    auto content = platform::Layer::create();
    content->setContentSize(display::size());
    content->setName("content");
    addChild(content, 1);
}

void StoryView::playNext() {
    if (moving()) return;
    if (passageIdx == 1) emit("dialogStart");
    // The index counts from 1, so with three passages the fourth call finds 4 > 3 and finishes.
    if (passageIdx > passages.size()) {
        emit("dialogFinish");
        return;
    }
    const Json& row = passages[passageIdx - 1];
    const bool player = row.value("isPlayer", false);
    auto bubble = CCBLayer::create<DialogBox>(row, player ? "style_1" : "style_2");
    const platform::Size size = bubble->getContentSize();
    bubble->ignoreAnchorPointForPosition(true);
    // Starts just below the screen, the player on the left and other speakers on the right.
    bubble->setPosition(player ? kMargin : display::width() - kMargin - size.width, -size.height);
    const platform::NodePtr content = getChildByName("content");
    (content ? content : shared_from_this())->addChild(bubble);
    ++passageIdx;

    const double rise = size.height;
    const auto settled = [weak = std::weak_ptr<StoryView>(std::static_pointer_cast<StoryView>(shared_from_this()))] {
        if (auto self = weak.lock()) --self->moving_;
    };
    // With two bubbles up, a third pushes out the oldest. It leaves the list first so that the
    // loop below does not move it as well.
    if (static_cast<int>(bubbles.size()) + 1 > kMaxBubbles) {
        const std::shared_ptr<DialogBox> oldest = bubbles.front();
        bubbles.erase(bubbles.begin());
        ++moving_;
        oldest->fadeOut(kMove, {0, rise}, [settled, handle = platform::NodeHandle(oldest)] {
            NodeExt::remove(handle);
            settled();
        });
    }
    for (const auto& older : bubbles) {
        ++moving_;
        older->moveBy(kMove, {0, rise}, settled);
    }
    ++moving_;
    // A bubble 100 high goes from -100 to 35, and the older ones rise by 100, so they end up right
    // on top of it. It joins the list after the loop, or it would be moved twice.
    bubble->moveBy(kMove, {0, rise + kBandBottom + 10}, settled);
    bubbles.push_back(bubble);
}

void StoryView::onNodeCleanup() {
    passages.clear();
    bubbles.clear();
    ViewStatic::onNodeCleanup();
}

}  // namespace qz
