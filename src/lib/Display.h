#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/Error.h"
#include "platform/scene/Color.h"
#include "platform/scene/Geometry.h"
#include "platform/scene/Label.h"
#include "platform/scene/Node.h"
#include "platform/scene/Scene.h"

// The facts of the design-space window, the anchor vocabulary, the named colours and the scene and
// node operations that screens share.
namespace qz::display {

// --- window facts ---------------------------------------------------------------------------------
// Takes a copy of the director's window size (design units). The start-up calls it once the design
// resolution is set; reading a fact before any load() loads first.
void load();

const platform::Size& size();
double width();
double height();
double cx();  // width / 2
double cy();  // height / 2

// --- anchor types ---------------------------------------------------------------------------------
// Anchor types 1 to 9, each under one or two names. Tables name them by these texts (anchorType).
inline constexpr int CENTER = 1;
inline constexpr int LEFT_TOP = 2;
inline constexpr int TOP_LEFT = 2;
inline constexpr int CENTER_TOP = 3;
inline constexpr int TOP_CENTER = 3;
inline constexpr int RIGHT_TOP = 4;
inline constexpr int TOP_RIGHT = 4;
inline constexpr int CENTER_LEFT = 5;
inline constexpr int LEFT_CENTER = 5;
inline constexpr int CENTER_RIGHT = 6;
inline constexpr int RIGHT_CENTER = 6;
inline constexpr int BOTTOM_LEFT = 7;
inline constexpr int LEFT_BOTTOM = 7;
inline constexpr int BOTTOM_RIGHT = 8;
inline constexpr int RIGHT_BOTTOM = 8;
inline constexpr int BOTTOM_CENTER = 9;
inline constexpr int CENTER_BOTTOM = 9;

// The anchor point of type t is ANCHOR_POINTS[t - 1], as fractions of the node's size.
inline constexpr std::array<platform::Vec2, 9> ANCHOR_POINTS = {{
    {0.5, 0.5},  // CENTER
    {0, 1},      // LEFT_TOP
    {0.5, 1},    // CENTER_TOP
    {1, 1},      // RIGHT_TOP
    {0, 0.5},    // CENTER_LEFT
    {1, 0.5},    // CENTER_RIGHT
    {0, 0},      // BOTTOM_LEFT
    {1, 0},      // BOTTOM_RIGHT
    {0.5, 0},    // BOTTOM_CENTER
}};

struct AnchorName {
    std::string_view name;
    int type;
};
// All seventeen names, aliases included.
extern const std::array<AnchorName, 17> ANCHOR_NAMES;

// The point of an anchor type; a type outside 1..9 is an Error.
platform::Vec2 anchorPoint(int type);
// The type named by a text ("TOP_LEFT" gives 2); an unknown name is an Error.
int anchorType(std::string_view name);
bool isAnchorName(std::string_view name);

// --- colours --------------------------------------------------------------------------------------
inline constexpr platform::Color3B COLOR_WHITE{255, 255, 255};
inline constexpr platform::Color3B COLOR_BLACK{0, 0, 0};
inline constexpr platform::Color3B COLOR_RED{255, 0, 0};
inline constexpr platform::Color3B COLOR_YELLOW{255, 234, 0};
inline constexpr platform::Color3B COLOR_DARKBROWN{66, 51, 43};
inline constexpr platform::Color3B COLOR_LIGHTBROWN{126, 82, 58};
inline constexpr platform::Color3B COLOR_GRAY{130, 130, 130};

// --- scenes ---------------------------------------------------------------------------------------
// Null before the first scene runs.
platform::Scene* getRunningScene();
// Replaces the running scene; starts the director with it when none runs yet.
void replaceScene(const platform::ScenePtr& scene);
void pushScene(const platform::ScenePtr& scene);
void popScene();
// A new scene of the scene family: its node events run its hooks (see SceneExt).
platform::ScenePtr newScene();

// --- nodes ----------------------------------------------------------------------------------------
// Gives the node the node extensions unless it carries the wrapped mark already (then it is left
// untouched, fields and family included); returns the node.
platform::NodePtr warpNode(const platform::NodePtr& node);
template <class T>
std::shared_ptr<T> warpNode(const std::shared_ptr<T>& node) {
    warpNode(std::static_pointer_cast<platform::Node>(node));
    return node;
}

// Pause (resume) the node, then every descendant, depth first.
void pauseNode(platform::Node& node);
void resumeNode(platform::Node& node);

// Copies local z order, scale x, scale y, position, anchor point and the ignore-anchor flag.
void copyNodeInfo(platform::Node& destination, const platform::Node& source);
// The same without the two scales.
void copyNodeInfo2(platform::Node& destination, const platform::Node& source);

// Moves the node under another parent at the same place on the screen. The node must have a
// parent (else an Error); it is removed with clean-up, so its running actions stop.
void changeParentNode(const platform::NodePtr& node, const platform::NodePtr& newParent);

// --- labels ---------------------------------------------------------------------------------------
// Sets the text and gives the label the fixed width with as many lines as the text needs.
void setStringWithAutoLineBreak(platform::Label& label, const std::string& text, double width);
// Sets the text and scales the label down uniformly when it is wider than maxWidth, else to 1.
void setStringWithWidthLimit(platform::Label& label, const std::string& text, double maxWidth);

// --- node events ----------------------------------------------------------------------------------
// Registers the node's node-event handler: the first node event of that name ("enter", "exit",
// "enterTransitionFinish", "exitTransitionStart", "cleanup") unregisters it and calls fn. It takes
// the place of the hook dispatcher. An unknown event name is an Error.
void listenOnceNodeEvent(platform::Node& node, std::string_view eventName, std::function<void()> fn);

}  // namespace qz::display
