#pragma once

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The battle's pause dialog: "continue" or "quit", each closing the dialog.
class FightPauseView : public ViewStatic<FightPauseView> {
    QZ_CLASS(FightPauseView, CCBView)

    explicit FightPauseView(const Json& options = Json::object());
};

}  // namespace qz
