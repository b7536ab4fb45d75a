#pragma once

#include <memory>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The dungeon levels where an item is won, four at most; a tap on an open one goes there.
class SourceView : public ViewStatic<SourceView> {
    QZ_CLASS(SourceView, CCBView)

    static constexpr int kBoxes = 4;
    static constexpr const char* kLocked = "(未开启)";

    // Opens the popup when the item has sources; otherwise nothing (null).
    static std::shared_ptr<SourceView> show(const Json& item);

    // Options: `item` ({id, name, quality} and the icon's fields) and `infos`, its sources
    // ({chapter_id, chapter_name, level_sequence, level_name}).
    explicit SourceView(const Json& options = Json::object());

    void close() { remove(); }
    // Goes to the source's level once; every later tap is ignored.
    void jump(const Json& source);

private:
    bool jumped_ = false;
};

}  // namespace qz
