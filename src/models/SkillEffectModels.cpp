/*
 * Builds skill effect records on demand from the "skill_effect" table and adds the names of the
 * attribute each effect refers to.
 */
#include "models/SkillEffectModels.h"

#include <string>

#include "lib/StoreRegistry.h"
#include "models/GuardTables.h"
#include "data/TableMetaHelper.h"

namespace qz {

StoreRef<SkillEffectModels> SkillEffectModels::setup() {
    auto ref = setup("SkillEffectModels", TableMetaHelper::getKeys("skill_effect"));
    StoreRegistry::registerModel<SkillEffectModels>("SkillEffectModels");
    return ref;
}

SkillEffectModels::Ptr SkillEffectModels::find(const Json& id) {
    Json fields = Json::object();
    if (const Json* row = GuardTables::row("skill_effect", id)) {
        fields = *row;
        // When the attribute has no row, the effect keeps its own columns and neither name field
        // is added.
        if (const Json* attr = GuardTables::row("attr", row->value("baseAttrId", Json()))) {
            fields["attr_name"] = attr->value("name", Json());
            fields["attr_display_name"] = attr->value("display_name", Json());
        }
    }
    return make(fields);
}

}  // namespace qz
