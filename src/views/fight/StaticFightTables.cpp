/*
 * Looks a row up by the decimal text of its id; a value that is no object counts as missing.
 */
#include "views/fight/StaticFightTables.h"

#include <string>

#include "data/TableMetaHelper.h"

namespace qz::fight {

const Json* StaticFightTables::row(std::string_view table, long id) const {
    const Json& rows = TableMetaHelper::getData(std::string(table));
    const auto it = rows.find(std::to_string(id));
    return it == rows.end() || !it->is_object() ? nullptr : &*it;
}

}  // namespace qz::fight
