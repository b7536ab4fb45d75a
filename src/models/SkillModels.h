#pragma once

#include "lib/Model.h"

namespace qz {

// Skills as the screens show them: a new unsaved record per look-up, from the table "skill".
class SkillModels : public Model<SkillModels> {
public:
    using Model<SkillModels>::setup;
    static StoreRef<SkillModels> setup();
    // Every column of the row, plus `effects` (the ids of `skill_effect`), `harm_times` (the numbers
    // of `harm_time`) and `first_harm_time`; no fields for an id without a row.
    static Ptr find(const Json& id);
};

}  // namespace qz
