#pragma once

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// The server's announcement, rendered from its markup in the scroll view "scrollview".
class NoticeView : public ViewStatic<NoticeView> {
    QZ_CLASS(NoticeView, CCBView)

    // Asks for the announcement and opens the popup when there is one; with `flag` (the role
    // panel asked) an empty answer says so in a toast.
    static void show(bool flag = false);

    // Options: `msg`, the announcement text.
    explicit NoticeView(const Json& options = Json::object());

    void close() { remove(); }
};

}  // namespace qz
