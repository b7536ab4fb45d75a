#pragma once

#include <string>

#include "lib/Error.h"

namespace qz {

// Attribute strings of the static tables parsed once: the stat pipelines read the same few texts
// for every card and item they rebuild.
class AttrCache {
public:
    // The parsed entries, and the kind-1 / kind-2 sums per stat (common::parseAttrStr and its sums).
    static const Json& entries(const Json& text);
    static const Json& up(const Json& text);
    static const Json& mult(const Json& text);

    // Adds each sum to the record's stat (a stat it lacks starts from 0, unless `onlyCarried`,
    // which skips names the record does not carry).
    static void add(Json& record, const Json& sums, bool onlyCarried = false);
    // Adds each sum to the one of the same name in `into`.
    static void accumulate(Json& into, const Json& sums);
};

}  // namespace qz
