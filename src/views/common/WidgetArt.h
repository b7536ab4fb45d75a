#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/Error.h"

namespace platform {
class Label;
}

namespace qz {

class CCBLayer;

// The pictures the icon and card widgets share: quality frames, career and race icons and kind
// marks, and the small outlet writes every one of them makes. A value without a picture hides its
// outlet; the next value with one shows it again.
class WidgetArt {
public:
    // One letter per quality 1..6, '-' where that quality has no picture: "ui/bds/weaponbox_"
    // with "aabcdd" gives "ui/bds/weaponbox_c.png" for quality 4.
    static std::optional<std::string> frame(std::string_view prefix, std::string_view letters, const Json& quality);
    // Careers and races 1..5: "ui/icons/cardicon_a.png" .. "_e.png", "ui/icons/cardsort_a.png" ...
    static std::optional<std::string> careerIcon(const Json& career);
    static std::optional<std::string> raceIcon(const Json& race);
    // The mark of the id's sub-kind when it has a row in TYPE_ICON_MAP, else of its kind; nothing
    // when neither has one. `kind` gets the kind that was looked up last.
    static std::optional<std::string> kindMark(const Json& configId, std::string* kind = nullptr);
    // The picture of the id's static row ("icon", else "icon_head") + ".png"; nothing, logged,
    // when the id has no row or the row no picture.
    static std::optional<std::string> configIcon(const Json& configId);

    // The sprite outlet shows the picture and is made visible, or is hidden when there is none.
    static void show(CCBLayer& view, const std::string& outlet, const std::optional<std::string>& image);
    // The sprite outlet shows the picture, or is left empty (and visible) when there is none.
    static void showIcon(CCBLayer& view, const std::string& outlet, const std::optional<std::string>& image);
    static void setText(CCBLayer& view, const std::string& outlet, const std::string& text);
    // The quality's name colour (NAME_COLOR_<q> of the server configuration); a quality without
    // one leaves the colour as it is.
    static void nameColor(platform::Label& label, const Json& quality);
    static void setVisible(CCBLayer& view, const std::string& outlet, bool visible);
    // A number as its shortest text, a text as it is, anything else as "".
    static std::string text(const Json& value);
    // A whole number, or a text holding one; nothing otherwise.
    static std::optional<int> whole(const Json& value);
    // The record's field, or null when the record is no object or lacks it.
    static Json field(const Json& record, const std::string& key);
    // `record` with every field of `defaults` it lacks.
    static Json completed(Json record, const Json& defaults);
};

}  // namespace qz
