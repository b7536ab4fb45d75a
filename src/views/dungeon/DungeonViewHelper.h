#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/Error.h"
#include "platform/scene/Node.h"
#include "platform/scene/ProgressTimer.h"

namespace qz {

class CCBLayer;
class LevelModels;

// What the dungeon screens share: outlet writes that tolerate a layout without the outlet, the
// bobbing level pointer, redraws coalesced to one a frame, the progress bars made from outlets and
// the mop-up buttons and taps of the level card and the elite panel.
class DungeonViewHelper {
public:
    static constexpr const char* kPointerImage = "res/ui/dungeon/levelpointer.png";

    static void setText(const CCBLayer& layer, const std::string& outlet, const std::string& text);
    static void setVisible(const CCBLayer& layer, const std::string& outlet, bool visible);
    static void setEnabled(const CCBLayer& layer, const std::string& outlet, bool enabled);
    static void setTitle(const CCBLayer& layer, const std::string& outlet, const std::string& title);
    // A whole number of a reward or record ("0" when absent).
    static std::string number(const Json& record, const std::string& key);

    // The level pointer: hidden, bobbing 10 points down and up in 0.2 s each, for ever.
    static platform::NodePtr newPointer();

    // Runs `draw` on the next frame unless a run is already pending: a store load saves many
    // records, and the screen needs one redraw for all of them. The pending run belongs to the node.
    static void redrawSoon(platform::Node& node, const std::shared_ptr<bool>& pending, std::function<void()> draw);

    // The outlet's sprite turned into a bar timer in its place (vertical from the bottom, or
    // horizontal from the left), at the percentage; null when the outlet is no sprite.
    static std::shared_ptr<platform::ProgressTimer> toBar(CCBLayer& layer, const std::string& outlet, bool vertical,
                                                          double percentage);

    // The mop-up buttons of a difficulty: the cool-down button with "(" + text + ")" while the
    // cool-down runs, else the mop-up button titled with the count; both hidden while the
    // difficulty has not been won.
    static void drawWipeButtons(const CCBLayer& layer, const LevelModels& level, int difficulty);
    // A mop-up tap: the cool-down clearing offer during the cool-down, else the gate and the raid of
    // the mop-up count (nothing is sent for a count of 0).
    static void wipe(const std::shared_ptr<LevelModels>& level, int difficulty);

    // Item slots "PREFIX1" to "PREFIXn": the first n items as icons centred in them, the other
    // slots hidden.
    static void fillSlots(const CCBLayer& layer, const std::string& prefix, int count, const Json& items);

    // Where a reward string cannot be read: logged, and no items.
    static Json rewardItems(const Json& rewards, const std::string& what);
};

}  // namespace qz
