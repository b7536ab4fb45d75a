#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/Error.h"
#include "lib/Log.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Label.h"
#include "platform/scene/Node.h"
#include "platform/scene/RichText.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "views/common/DragonBonesNode.h"

namespace qz {

// The screens' helper library: house-style labels, colour markup, frame effects named by
// configuration keys, sequential preloading, grids and lists built from data. No state of its own:
// what lasts lives in the platform's caches. Colours are "r,g,b" texts or [r, g, b] arrays of whole
// numbers 0..255; anything else is a qz::Error.
class helper {
public:
    using Done = std::function<void()>;

    // --- text ----------------------------------------------------------------------------------
    // The system font, size 20 by default and never below 18, centred in its dimensions, white by
    // default, with the house shadow; wrapped by the node extensions.
    static std::shared_ptr<platform::Label> newLabel(const std::string& text, std::optional<double> fontSize = {},
                                                     const platform::Size& dimensions = {0, 0},
                                                     const Json& color = nullptr);
    // Parts {text, font_size, size, color}, one label each, side by side on one line.
    static platform::NodePtr newColorfulLabel(const Json& parts, double lineHeight = 22);
    // Each conversion of the format (formatted safely with its value) in its tag colour and size,
    // the text between in the defaults. A bad conversion or too few values: qz::Error, nothing made.
    static platform::NodePtr createColorfulLabel(const Json& conf, const std::string& format,
                                                 const std::vector<FormatValue>& values);
    // Text in colour markup: `<color value=r,g,b>..</color>` (the value may be quoted); a tag that
    // is not well formed stays literal. size: null, a width, or [w, h]; mode "fixed" or "auto".
    static platform::RichTextPtr newCustomRichText(const std::string& text, const Json& size = nullptr,
                                                   double fontSize = 20, const Json& defColor = "255,255,255",
                                                   const std::string& mode = "fixed");
    // The name colour NAME_COLOR_<quality> of the server configuration (missing: qz::Error).
    static void updateNameColor(platform::Label& label, int quality);
    // "hh:mm:ss" of a duration in milliseconds, each field its last two digits; negative: 00:00:00.
    static void setTimeString(platform::Label& label, double milliseconds);
    static std::string timeString(double milliseconds);
    // The numeral of n / 10 rounded up, for n in 1..990 (else qz::Error).
    static std::string numberToChinese(int n);
    static platform::NodePtr getAwardFlyWords(const Json& item);
    // Shown at the screen centre above every layer; gone 1.5 s later.
    static platform::NodePtr showFadeOutText(const std::string& text, double fontSize = 20,
                                             const Json& color = "255,255,255");

    // --- effects -------------------------------------------------------------------------------
    // The full paths of pattern % 1, 2, ... up to the first missing file (at most 99).
    static std::vector<std::string> getExistFiles(const std::string& pattern);
    // Frames name_01.png.. from the sheets folder/name/name-N.plist, cached by name. An animation
    // that found no frame at all is not cached, so a later call (after the sheets came) builds it.
    static platform::AnimationPtr getAnimation(const std::string& folder, int frames, const std::string& name,
                                               double delay = 0.125);
    static platform::ActionPtr getAnimate(const std::string& folder, int frames, const std::string& name,
                                          double delay = 0.125);
    // A configuration key "name:count" beats the caller's name and count; an unknown key is the
    // asset name and needs a count (else qz::Error). The sprite plays once, removes itself, then done.
    static std::shared_ptr<platform::Sprite> playVfxOn(platform::Node& node, const std::string& key,
                                                       std::optional<int> frames = {}, double delay = 0.125,
                                                       Done done = {});
    static std::shared_ptr<platform::Sprite> playVfxOnCenter(platform::Node& node, const std::string& key,
                                                             std::optional<int> frames = {},
                                                             std::optional<double> delay = {}, Done done = {});
    static std::shared_ptr<platform::Sprite> playVfxOnCenter(platform::Node& node, const std::string& key, Done done);
    static std::shared_ptr<platform::Sprite> playVfxRepeatOn(platform::Node& node, const std::string& key,
                                                             std::optional<int> frames = {}, double delay = 0.125);
    static std::shared_ptr<platform::Sprite> playVfxRepeatOnCenter(platform::Node& node, const std::string& key,
                                                                   std::optional<int> frames = {},
                                                                   double delay = 0.125);
    static void flashNodePlay(DragonBonesNode& node, const std::string& action, Done done = {});
    static std::shared_ptr<DragonBonesNode> getAnimationOfRole(const Json& unitId, const std::string& action = "Stand");

    // --- loading -------------------------------------------------------------------------------
    // One image after another on later frames; a missing one is logged and skipped; done after the
    // last (at once for none). asyncLoadPlist adds each image's sheet (up to two extensions
    // replaced by ".plist").
    static void asyncLoadTexture(const std::vector<std::string>& files, Done done);
    static void asyncLoadPlist(const std::vector<std::string>& files, Done done);
    static std::string plistOfImage(const std::string& image);

    // --- grids and lists -------------------------------------------------------------------------
    // A cell maker returns a new node for the item (index from 1); returning none is a qz::Error
    // naming the index. Grid makers may also give an x offset, and get the grid's parent.
    using CellMaker = std::function<platform::NodePtr(const Json& item, int index)>;
    struct GridCell {
        platform::NodePtr node;
        double x = 0;
    };
    using GridCellMaker = std::function<GridCell(const Json& item, int index, platform::Node& parent)>;
    using PageCallback = std::function<void(const Json& item, int index, const platform::NodePtr& page)>;

    // conf {spacing, size, adaptContentSize}; mode "auto" or "fixed". A fixed box counts its gaps.
    // A target height of 0 in adaptContentSize is replaced by the box height (written into conf).
    static platform::NodePtr newGridBox(const Json& items, Json& conf, const GridCellMaker& make,
                                        const std::string& mode = "auto", const std::string& batchImage = "");
    // Scroll views that hold only the cells in view. conf {width, number} / {height, number} or
    // {size, space}; the vertical one also takes `order` (0 top-down, 1 bottom-up).
    static platform::ScrollViewPtr newHListBox(const Json& items, const Json& conf, const CellMaker& make);
    static platform::ScrollViewPtr newVListBox(const Json& items, const Json& conf, const CellMaker& make);
    // One page in view, flipped by drags of a third of a page; null (and the log) for a start
    // outside 1..n.
    static platform::ScrollViewPtr newPageBox(const Json& items, int start, const CellMaker& make,
                                              PageCallback onPage = {});
    static platform::NodePtr resetScrollContainer(platform::ScrollView& view);
    // Every cell exists; the extent is the cells and gaps plus 100.
    static std::vector<platform::NodePtr> fillXListView(platform::ScrollView& view, double gap, const Json& items,
                                                        const CellMaker& make);
    static std::vector<platform::NodePtr> fillYListView(platform::ScrollView& view, double gap, const Json& items,
                                                        const CellMaker& make);

    // --- small ---------------------------------------------------------------------------------
    static platform::Vec2 getPoint(const std::string& text);
    // The value starts at 1; a hold steps every 0.15 s and once more at release; clamped to
    // min..max, shown on the label and passed to the callback.
    static void makeHoldNum(int min, int max, const platform::NodePtr& minus, const platform::NodePtr& plus,
                            const std::shared_ptr<platform::Label>& label, std::function<void(int)> changed);

    // NAME_COLOR_<quality> of the server configuration; a missing or malformed one is a qz::Error.
    static platform::Color3B nameColor(int quality);
    // Reads a colour as above (`what` names it in the error).
    static platform::Color3B toColor(const Json& color, const std::string& what);
};

}  // namespace qz
