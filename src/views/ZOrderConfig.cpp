#include "views/ZOrderConfig.h"

namespace qz {

// Each order is 5 above the one before it, starting from 1 + 5.
static_assert(ZOrderConfig::Create == 6 && ZOrderConfig::NoticeDialog == 71);

}  // namespace qz
