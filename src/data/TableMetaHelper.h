#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/Error.h"

namespace qz {

// The read-only static game tables: one JSON document per table, "res/data/NAME.json", found
// through the file search path (so a hot-update folder comes first), read once and kept for the
// life of the process. A document maps row ids written as text to rows (column -> value).
//
// Lookups that hand out rows hand out copies, except `getData`, `orderedRows` and `getRows` with a
// list of values, which give the cached rows themselves (read-only). Table order is ascending
// numeric row id.
class TableMetaHelper {
public:
    // The cached table. Throws qz::Error naming the table and its file when the file is missing, is
    // not JSON, is not an object of rows, or has a row id that is no whole number.
    static const Json& getData(const std::string& name);
    // The cached rows of the table in table order.
    static const std::vector<const Json*>& orderedRows(const std::string& name);

    // The column names of a table: the column of that name in the "all_keys" table (its first row
    // that has one), a text "a,b,c". "table meta not found!" when no row has it.
    static std::vector<std::string> getKeys(const std::string& name);

    // One row copy, or nothing. Field "id": the row under the key made from the value as a number
    // (101 and "101" find the same row). Any other field: the first row whose field, taken as a
    // number, equals the value taken as a number. A null value finds nothing.
    static std::optional<Json> getRow(const std::string& name, const Json& value, const std::string& field = "id");

    // The first row, in table order, whose field equals the value exactly (no number conversion),
    // as a copy.
    static std::optional<Json> getRowByField(const std::string& name, const Json& value, const std::string& field);

    // Copies of every row, in table order.
    static std::vector<Json> getRows(const std::string& name);
    // The cached rows whose field equals one of the values exactly, in table order.
    static std::vector<const Json*> getRows(const std::string& name, const std::vector<Json>& values,
                                            const std::string& field = "id");

    // Row copies by numeric row id, in id order.
    static std::map<std::int64_t, Json> getRowsInOrder(const std::string& name);

    // The row of a config id from the first of reward, treasure, mercenary, equip, nature that has it.
    static std::optional<Json> getRowById(const Json& configId);
    // Columns of that row; null when there is no row (or no such column).
    static Json getNameByConfigId(const Json& configId);
    static Json getIconByConfigId(const Json& configId);  // `icon`, else `icon_head`
    static Json getSourceByConfigId(const Json& configId);

    // A value taken as a number: a JSON number, or a text holding one (blanks around it allowed).
    static std::optional<double> numberOf(const Json& value);
    // The row key of a numeric id: a whole number as its digits ("101", not "101.0").
    static std::string keyOf(double id);
};

}  // namespace qz
