/*
 * Builds a skill effect from its "skill_effect" row and joins in the names of the attribute it
 * points to. The numbers are converted here once, so later readers use plain fields.
 */
#include "views/fight/SkillEffectModels.h"

#include "views/fight/FightRow.h"

namespace qz::fight {

SkillEffectModels SkillEffectModels::find(const FightTables& tables, long id) {
    const FightRow n(tables, "skill_effect", id);
    const Json* r = &n.row();
    SkillEffectModels e;
    e.id = id;
    // A copy, because the attribute names are added to it below and the table's own row must not
    // change.
    e.row = *r;
    e.baseAttrId = static_cast<long>(n("baseAttrId"));
    e.changeType = static_cast<int>(n("changeType"));
    e.base_value_type = static_cast<int>(n("base_value_type"));
    e.base_value = n("base_value");
    e.probability = n("probability");
    e.occasion = static_cast<int>(n("occasion"));
    e.amount = n("amount");
    e.effect_time = static_cast<int>(n("effect_time"));
    e.effect_scope = static_cast<int>(n("effect_scope"));
    e.effect_num = n("effect_num");
    e.effect_type = static_cast<int>(n("effect_type"));
    // An id of 0 means no attribute and leaves both names empty. Another id must have an "attr"
    // row, or the data is refused. attr_stat keeps its -1 here.
    if (e.baseAttrId != 0) {
        const Json* a = tables.row("attr", e.baseAttrId);
        if (!a)
            FightRow::fail("skill_effect", id, "baseAttrId",
                           "names attr " + std::to_string(e.baseAttrId) + ", which has no row");
        e.attr_name = FightRow::text(*a, "name");
        e.attr_display_name = FightRow::text(*a, "display_name");
        e.row["attr_name"] = e.attr_name;
        e.row["attr_display_name"] = e.attr_display_name;
    }
    return e;
}

}  // namespace qz::fight
