#pragma once

#include "lib/Model.h"

namespace qz {

// Skill effects as the battle reads them: a new unsaved record per look-up, from `skill_effect`.
class SkillEffectModels : public Model<SkillEffectModels> {
public:
    using Model<SkillEffectModels>::setup;
    static StoreRef<SkillEffectModels> setup();
    // Every column of the row, plus `attr_name` / `attr_display_name` of its `baseAttrId`; no
    // fields for an id without a row.
    static Ptr find(const Json& id);
};

}  // namespace qz
