/*
 * Serves rows out of one owned JSON document, checked to be an object at construction.
 */
#include "views/fight/JsonFightTables.h"

#include <string>

namespace qz::fight {

JsonFightTables::JsonFightTables(Json tables) : tables_(std::move(tables)) {
    if (!tables_.is_object()) throw Error("fight tables: the document is no object");
}

// Null when the table or row is missing or no object; id 12 is looked up under the key "12".
const Json* JsonFightTables::row(std::string_view table, long id) const {
    const auto t = tables_.find(std::string(table));
    if (t == tables_.end() || !t->is_object()) return nullptr;
    const auto r = t->find(std::to_string(id));
    if (r == t->end() || !r->is_object()) return nullptr;
    return &*r;
}

}  // namespace qz::fight
