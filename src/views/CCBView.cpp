/*
 * Stores the options in the constructor, so subclass constructors can already read them.
 */
#include "views/CCBView.h"

#include "lib/Utils.h"

namespace qz {

CCBView::CCBView(const Json& options) {
    if (fields().is_null()) fields() = Json::object();
    if (options.is_object()) apply(fields(), options);
}

}  // namespace qz
