/*
 * Reads typed values out of static table rows and throws an Error naming table, id and column when
 * a value has the wrong form. An object of the class binds one row for repeated number reads,
 * while the static functions work on a row the caller already has. The row and the table name are
 * borrowed, so the tables and the name's text must outlive the object.
 */
#include "views/fight/FightRow.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qz::fight {

FightRow::FightRow(const FightTables& tables, std::string_view table, long id)
    : row_(tables.row(table, id)), table_(table), id_(id) {
    if (!row_) fail(table, id, "id", "has no row");
}

void FightRow::fail(std::string_view table, long id, std::string_view column, std::string_view what) {
    throw Error("table " + std::string(table) + ", id " + std::to_string(id) + ", column " + std::string(column) +
                ": " + std::string(what));
}

double FightRow::number(const Json& row, std::string_view column, std::string_view table, long id) {
    const auto it = row.find(std::string(column));
    // An explicit null reads 0 like a missing column. Text fails even when it holds digits.
    if (it == row.end() || it->is_null()) return 0;
    if (it->is_number()) return it->get<double>();
    fail(table, id, column, "is no number");
}

std::vector<double> FightRow::numbers(const Json& row, std::string_view column, char sep, std::string_view table,
                                      long id) {
    std::vector<double> out;
    const auto it = row.find(std::string(column));
    if (it == row.end() || it->is_null()) return out;
    if (it->is_number()) {
        out.push_back(it->get<double>());
        return out;
    }
    if (!it->is_string()) fail(table, id, column, "is no text of numbers");
    const std::string& s = it->get_ref<const std::string&>();
    std::size_t start = 0;
    // `start` passes the size after the last part, which ends the loop. Empty parts are skipped,
    // so "3,,5" with ',' gives 3 and 5, and "" gives nothing.
    while (start <= s.size()) {
        std::size_t end = s.find(sep, start);
        if (end == std::string::npos) end = s.size();
        const std::string part = s.substr(start, end - start);
        if (!part.empty()) {
            char* stop = nullptr;
            errno = 0;
            const double v = std::strtod(part.c_str(), &stop);
            // The whole part must be used up, so "5x" fails. errno catches overflow such as 1e999,
            // and isfinite() catches "inf" and "nan", which strtod accepts.
            if (stop != part.c_str() + part.size() || errno != 0 || !std::isfinite(v))
                fail(table, id, column, "holds \"" + part + "\", no number");
            out.push_back(v);
        }
        start = end + 1;
    }
    return out;
}

// Unlike the number reads, a value of another type gives "" and no error.
std::string FightRow::text(const Json& row, std::string_view column) {
    const auto it = row.find(std::string(column));
    if (it == row.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace qz::fight
