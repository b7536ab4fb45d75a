/*
 * Loads JSON game tables on first request, checks them, and answers row and column lookups from a
 * process-wide cache. A lookup goes through tableOf, which reads a file only when the cache has no
 * entry, then uses either the decoded object, keyed by row id text, or the row pointers sorted by
 * numeric id. Both sit in one Table and the pointers aim into its document, so neither may be
 * altered after reading. Numeric lookups turn values into numbers first, while exact ones compare
 * the JSON values as they stand.
 */
#include "data/TableMetaHelper.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "data/Common.h"
#include "platform/FileUtils.h"
#include "platform/JsonReader.h"

namespace qz {

namespace {

// A decoded table and its rows in table order: ascending numeric row id, so that "the first row"
// of a field lookup never depends on how the decoded object sorts its keys ("10" before "9").
struct Table {
    Json doc;
    std::vector<const Json*> order;
};

// Tables live as long as the process; a reset of the application does not clear them. Entries
// are never erased, so the references handed out stay valid.
std::unordered_map<std::string, Table>& cache() {
    static std::unordered_map<std::string, Table> tables;
    return tables;
}

// The whole text must be used up: "07" gives 7, while "1.5", "12a", " 7", an empty text and a
// number too large for 64 bits give nothing.
std::optional<std::int64_t> wholeNumber(const std::string& key) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (key.empty() || error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return id;
}

// Every table, all_keys included, maps whole-number row ids to row objects.
std::vector<const Json*> rowOrder(const std::string& name, const std::string& path, const Json& doc) {
    if (!doc.is_object()) throw Error("table " + name + ": " + path + " is not an object of rows");
    std::vector<std::pair<std::int64_t, const Json*>> rows;
    rows.reserve(doc.size());
    for (const auto& [key, row] : doc.items()) {
        const auto id = wholeNumber(key);
        if (!id) throw Error("table " + name + ": " + path + ": row id " + key + " is not a whole number");
        if (!row.is_object()) throw Error("table " + name + ": " + path + ": row " + key + " is not an object");
        // The pointer aims into the caller's document, so the resulting order is usable only as
        // long as that object's nodes live.
        rows.emplace_back(*id, &row);
    }
    // Stable, so that keys of the same number ("7" and "07") keep the decoded order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Json*> order;
    order.reserve(rows.size());
    for (const auto& [id, row] : rows) order.push_back(row);
    return order;
}

const Table& readTable(const std::string& name) {
    const std::string file = "res/data/" + name + ".json";
    auto& files = platform::FileUtils::shared();
    const std::string path = files.fullPathForFilename(file);
    if (path.empty()) throw Error("table " + name + ": file not found: " + file);
    std::string text;
    try {
        text = files.getStringFromFile(path);
    } catch (const platform::FileError& e) {
        // Rethrown as qz::Error with the table name, so callers handle one error type for a
        // missing, unreadable or malformed table.
        throw Error("table " + name + ": " + e.what());
    }
    Table table;
    std::string why;
    table.doc = platform::JsonReader::parse(text, path, &why);
    if (table.doc.is_discarded()) throw Error("table " + name + ": " + why);
    // Checks every row before the table enters the cache, so a throw here leaves no entry behind.
    table.order = rowOrder(name, path, table.doc);
    // Moving the decoded object keeps its nodes, so the row pointers stay valid.
    return cache().emplace(name, std::move(table)).first->second;
}

const Table& tableOf(const std::string& name) {
    auto& tables = cache();
    if (auto it = tables.find(name); it != tables.end()) return it->second;
    // A table that fails to read is not cached: the next call tries again.
    return readTable(name);
}

std::optional<Json> copyOf(const Json* row) {
    return row ? std::optional<Json>(*row) : std::nullopt;
}

// A null pointer means the column is absent; a column that holds JSON null gives a pointer to that
// null. present() folds the two cases into one.
const Json* column(const Json& row, const std::string& field) {
    const auto it = row.find(field);
    return it == row.end() ? nullptr : &*it;
}

Json present(const Json& row, const std::string& field) {
    const Json* value = column(row, field);
    return value ? *value : Json();
}

}  // namespace

const Json& TableMetaHelper::getData(const std::string& name) {
    return tableOf(name).doc;
}

const std::vector<const Json*>& TableMetaHelper::orderedRows(const std::string& name) {
    return tableOf(name).order;
}

std::vector<std::string> TableMetaHelper::getKeys(const std::string& name) {
    for (const Json* row : orderedRows("all_keys")) {
        const auto it = row->find(name);
        if (it == row->end()) continue;
        // The first row that has the column decides: a wrong type there is an error, and later
        // rows are not tried.
        if (!it->is_string()) throw Error("table all_keys: column " + name + " is not text");
        return common::splitList(it->get<std::string>(), ",");
    }
    throw Error("table meta not found!");
}

// A null value or one that is no number returns before the table is touched, so such a call does
// not report a missing table.
std::optional<Json> TableMetaHelper::getRow(const std::string& name, const Json& value, const std::string& field) {
    if (value.is_null()) return std::nullopt;
    const auto number = numberOf(value);
    // A value that is no number equals no row.
    if (!number) return std::nullopt;
    const Json& data = getData(name);
    // Searches the document's keys, not an "id" column inside the rows. 101, 101.0 and "101" all
    // become the key "101"; a row stored under "0101" is not found this way.
    if (field == "id") return copyOf(column(data, keyOf(*number)));
    for (const Json* row : orderedRows(name)) {
        const Json* cell = column(*row, field);
        // A cell that is no number gives an empty optional, which cannot equal the filled one, so
        // it is passed over.
        if (cell && numberOf(*cell) == number) return *row;
    }
    return std::nullopt;
}

std::optional<Json> TableMetaHelper::getRowByField(const std::string& name, const Json& value,
                                                   const std::string& field) {
    for (const Json* row : orderedRows(name)) {
        const Json* cell = column(*row, field);
        // The types must agree: the number 5 does not match the text "5". A null value matches a
        // cell holding null, but not a row without the column.
        if (cell && *cell == value) return *row;
    }
    return std::nullopt;
}

std::vector<Json> TableMetaHelper::getRows(const std::string& name) {
    const auto& order = orderedRows(name);
    std::vector<Json> rows;
    rows.reserve(order.size());
    for (const Json* row : order) rows.push_back(*row);
    return rows;
}

// Walks the table rather than the values, which gives table order whatever the order of the
// values. Field "id" is read here as a column of the row, unlike in getRow, which uses the row
// key.
std::vector<const Json*> TableMetaHelper::getRows(const std::string& name, const std::vector<Json>& values,
                                                  const std::string& field) {
    std::vector<const Json*> rows;
    for (const Json* row : orderedRows(name)) {
        const Json* cell = column(*row, field);
        if (!cell) continue;
        for (const auto& value : values) {
            if (*cell == value) {
                rows.push_back(row);
                // Without the break, a value listed twice would add its row twice.
                break;
            }
        }
    }
    return rows;
}

std::map<std::int64_t, Json> TableMetaHelper::getRowsInOrder(const std::string& name) {
    std::map<std::int64_t, Json> rows;
    // Ids were checked when the table was read; of two keys of one number the first in order wins.
    for (const auto& [key, row] : getData(name).items()) rows.emplace(*wholeNumber(key), row);
    return rows;
}

std::optional<Json> TableMetaHelper::getRowById(const Json& configId) {
    const auto number = numberOf(configId);
    if (!number) return std::nullopt;
    const std::string key = keyOf(*number);
    // The order settles shared ids: one found in both "reward" and "equip" gives the reward row,
    // and the tables after the hit are not even loaded.
    for (const char* table : {"reward", "treasure", "mercenary", "equip", "nature"}) {
        if (const Json* row = column(getData(table), key)) return *row;
    }
    return std::nullopt;
}

Json TableMetaHelper::getNameByConfigId(const Json& configId) {
    const auto row = getRowById(configId);
    return row ? present(*row, "name") : Json();
}

Json TableMetaHelper::getIconByConfigId(const Json& configId) {
    const auto row = getRowById(configId);
    if (!row) return Json();
    Json icon = present(*row, "icon");
    // Only a missing or null icon falls back; an empty text counts as an icon and is returned.
    return icon.is_null() ? present(*row, "icon_head") : icon;
}

Json TableMetaHelper::getSourceByConfigId(const Json& configId) {
    const auto row = getRowById(configId);
    return row ? present(*row, "source") : Json();
}

std::optional<double> TableMetaHelper::numberOf(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && blank(*begin)) ++begin;
    while (end > begin && blank(end[-1])) --end;
    if (begin == end) return std::nullopt;
    double number = 0;
    // from_chars ignores the locale and accepts no leading plus sign. " 12 " gives 12 after the
    // trimming above, "12px" stops at the p and gives nothing, and "inf" parses but fails the
    // finite check.
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || stop != end || !std::isfinite(number)) return std::nullopt;
    return number;
}

std::string TableMetaHelper::keyOf(double id) {
    // The bound keeps the cast inside the range of long long, whose maximum is about 9.2e18;
    // casting a larger double would be undefined behaviour.
    if (std::isfinite(id) && id == std::floor(id) && std::fabs(id) < 1e18)
        return std::to_string(static_cast<long long>(id));
    // 1.5 becomes "1.5" and 1e18 becomes "1e+18". Neither is a whole-number row id, so a lookup
    // with such a key finds no row.
    return fmt::format("{}", id);
}

}  // namespace qz
