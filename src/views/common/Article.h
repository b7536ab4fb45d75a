#pragma once

#include <optional>
#include <string>

#include "lib/Events.h"
#include "views/CCBView.h"

namespace qz {

// The item icon: picture, count, quality frame, name and kind mark. A tap raises "show_info"
// on the widget; after showInfo each tap asks the main city for the item's detail popup
// through an app event.
class Article : public CCBView {
    QZ_CLASS(Article, CCBView)

    static constexpr const char* kLayout = "ccb/common/Article.ccbi";
    static void registerClass();

    // A record given here ({id} or {"baseOutfit.id"}) is loaded at once.
    explicit Article(const Json& options = Json::object());

    // Draws {id or "baseOutfit.id", count or lapNum, quality, name} after running the sequence.
    // The caller's record is left as it was: the widget keeps a completed copy as `record`.
    Article& loadInfo(const Json& record, const std::string& sequence = "info");
    void hideName();
    void hideNum();
    // Fixes the detail record now and turns every later tap into "showNatureInfo",
    // "showTreasureInfo", "showGuardInfo" or "showEquipInfo" on the application object (none for
    // an id no store serves).
    void showInfo();

    Json record;
    Json id;

    static std::string appEventOf(const std::string& displayType);

    void onNodeEnter() override;

private:
    void bindTap();

    bool tapBound_ = false;
    Callback infoRoute_;
};

}  // namespace qz
