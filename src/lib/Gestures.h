#pragma once

#include <functional>

#include "lib/NodeExt.h"
#include "platform/touch/EventListenerTouchOneByOne.h"

// The touch gestures of wrapped nodes. Each adds one single-touch listener to the node with
// scene-graph priority; only makeTap swallows what it claims. Points are taken in the node's
// parent's space, where the region test and the move distances are measured. The pair start
// point / moved flag is one per node, shared by all its gesture listeners.
namespace qz::gestures {

inline constexpr double kTapMoveLimit = 5;        // listenTap: a move this far cancels the tap
inline constexpr double kHoldDelay = 0.35;        // listenHoldTap: the hold fires after this
inline constexpr double kLongTapInterval = 0.15;  // makeLongTap: one repetition every this
inline constexpr double kLongTapMoveLimit = 20;   // makeLongTap: a move this far asks the cancel test

// The touch's location in the node's parent's space.
platform::Vec2 touchInParent(const platform::Node& node, const platform::Touch& touch);

// The swallowing tap: replaces the listener remembered by the node, claims a touch that starts in
// the region and inside the enclosing scroll view, and taps when it ends in the region, wherever it
// went meanwhile.
platform::TouchListenerPtr makeTap(const platform::NodePtr& node, TapAction action);
// The tap a move of kTapMoveLimit cancels; adds a listener beside the earlier ones and follows one
// touch at a time.
platform::TouchListenerPtr listenTap(const platform::NodePtr& node, TapAction action);
// The hold: `hold` after kHoldDelay unless the touch moved off the node first; `release` when the
// touch leaves the node, and again when it ends (or is cancelled).
platform::TouchListenerPtr listenHoldTap(const platform::NodePtr& node, std::function<void()> hold,
                                         std::function<void()> release);
// The long tap: `repeat` every kLongTapInterval while the touch is down, `end` when it ends. A
// move of kLongTapMoveLimit asks `cancel` (yes by default) whether it stops the repetition.
platform::TouchListenerPtr makeLongTap(const platform::NodePtr& node, std::function<void()> repeat,
                                       std::function<void()> end, std::function<bool()> cancel);

}  // namespace qz::gestures
