#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/scene/Node.h"
#include "views/ViewStatic.h"
#include "views/common/DialogBox.h"

namespace qz {

// The band of speech bubbles of a story dialogue over the battle: a tap plays the next passage,
// at most two bubbles stay, a tap while bubbles still move is ignored. Options: `passages` (the
// completed `dialogue` rows). Raises "dialogStart" when the first passage shows and "dialogFinish"
// on the tap after the last.
class StoryView : public ViewStatic<StoryView> {
    QZ_CLASS(StoryView, CCBView)

    static constexpr double kMove = 0.6;
    static constexpr double kBandHeight = 240;
    static constexpr double kBandBottom = 25;
    static constexpr double kMargin = 30;
    static constexpr int kMaxBubbles = 2;

    // The view centred on the running scene at StoryView; `prepare` runs before the first passage
    // plays (so its "dialogStart" is heard). Null when no scene runs.
    static std::shared_ptr<StoryView> show(const Json& options, const std::function<void(StoryView&)>& prepare = {});

    explicit StoryView(const Json& options = Json::object());

    // Plays the passage at passageIdx (from 1), or raises "dialogFinish" past the last.
    void playNext();
    bool moving() const { return moving_ > 0; }

    void onNodeCleanup() override;

    std::vector<Json> passages;
    std::size_t passageIdx = 1;
    std::vector<std::shared_ptr<DialogBox>> bubbles;

private:
    int moving_ = 0;
};

}  // namespace qz
