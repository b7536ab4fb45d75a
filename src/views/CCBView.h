#pragma once

#include "views/CCBLayer.h"

namespace qz {

// The base of the layout-driven screens and widgets: a CCBLayer whose construction options become
// fields of the instance (fields()). A subclass constructor loads its layout and binds its outlets:
//   explicit DialogView(const Json& options) : CCBView(options) { loadCCB("ccb/views/DialogView.ccbi"); }
// and is made with CCBLayer::create<DialogView>(options).
class CCBView : public CCBLayer {
    QZ_CLASS(CCBView, CCBLayer)

    explicit CCBView(const Json& options = Json::object());
};

}  // namespace qz
