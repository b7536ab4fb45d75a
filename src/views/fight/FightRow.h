#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "views/fight/FightTables.h"

namespace qz::fight {

// Reads of static rows for the battle: a missing column reads 0, a column that is there but no
// number is an error naming table, id and column.
class FightRow {
public:
    // The row of `table` with `id`; no row is an error naming both.
    FightRow(const FightTables& tables, std::string_view table, long id);
    const Json& row() const { return *row_; }
    double operator()(std::string_view column) const { return number(*row_, column, table_, id_); }

    static double number(const Json& row, std::string_view column, std::string_view table, long id);
    // Numbers joined by `sep` in a text column (or one number); empty when the column is absent.
    static std::vector<double> numbers(const Json& row, std::string_view column, char sep, std::string_view table,
                                       long id);
    static std::string text(const Json& row, std::string_view column);
    [[noreturn]] static void fail(std::string_view table, long id, std::string_view column, std::string_view what);

private:
    const Json* row_;
    std::string_view table_;
    long id_;
};

}  // namespace qz::fight
