/*
 * Builds skill records on demand from the "skill" table, turning its colon-separated text columns
 * into number lists.
 */
#include "models/SkillModels.h"

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/StoreRegistry.h"
#include "models/GuardTables.h"
#include "models/ModelReply.h"

namespace qz {

namespace {

// Text such as "3:7" becomes the array [3, 7].
Json numbers(const Json& text) {
    Json list = Json::array();
    for (const double value : common::string2NumberList(text, ":")) list.push_back(ModelReply::numberJson(value));
    return list;
}

}  // namespace

StoreRef<SkillModels> SkillModels::setup() {
    auto ref = setup("SkillModels", TableMetaHelper::getKeys("skill"));
    StoreRegistry::registerModel<SkillModels>("SkillModels");
    return ref;
}

SkillModels::Ptr SkillModels::find(const Json& id) {
    Json fields = Json::object();
    if (const Json* row = GuardTables::row("skill", id)) {
        fields = *row;
        fields["effects"] = numbers(row->value("skill_effect", Json()));
        fields["harm_times"] = numbers(row->value("harm_time", Json()));
        // Null when there are no harm times; testing first also keeps [0] from being applied to an
        // empty list.
        fields["first_harm_time"] = fields["harm_times"].empty() ? Json() : fields["harm_times"][0];
    }
    return make(fields);
}

}  // namespace qz
