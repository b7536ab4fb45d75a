/*
 * Keeps one stream, made on first use, for all callers.
 */
#include "platform/CosmeticRandom.h"

namespace platform {

CosmeticRandom& CosmeticRandom::shared() {
    static CosmeticRandom stream;
    return stream;
}

}  // namespace platform
