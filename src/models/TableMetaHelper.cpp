/*
 * Loads JSON tables from res/data on first use, keeps them in a process-wide cache and answers
 * look-ups by id, column value or order. The look-ups go through getData, which reads and checks a
 * table once before storing it, so they can rely on its shape. numberOf and keyOf define how ids
 * are matched: a value is read as a number, then written as the text that keys the rows. Some
 * column searches compare numerically and others compare the JSON values as they are, so choosing
 * between them matters.
 */
#include "models/TableMetaHelper.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "models/Common.h"
#include "platform/FileUtils.h"

namespace qz {

namespace {

// Tables live as long as the process; a reset of the application does not clear them.
std::unordered_map<std::string, Json>& cache() {
    // An unordered_map keeps references to its elements valid when it grows, so tables handed out
    // earlier survive the loading of others. Erasing an entry would break the references and row
    // pointers callers hold.
    static std::unordered_map<std::string, Json> tables;
    return tables;
}

// all_keys maps table names to column lists; every other document maps row ids to rows.
void checkShape(const std::string& name, const Json& doc) {
    // The look-ups call find on rows and getKeys reads text without testing types, so a document
    // of the wrong shape has to be refused here.
    if (!doc.is_object()) throw Error("table " + name + ": the document is not an object of rows");
    const bool keyTable = name == "all_keys";
    for (const auto& [key, row] : doc.items()) {
        if (keyTable && !row.is_string()) throw Error("table all_keys: entry " + key + " is not text");
        if (!keyTable && !row.is_object()) throw Error("table " + name + ": row " + key + " is not an object");
    }
}

Json readTable(const std::string& name) {
    const std::string file = "res/data/" + name + ".json";
    auto& files = platform::FileUtils::shared();
    const std::string path = files.fullPathForFilename(file);
    if (path.empty()) throw Error("table " + name + ": file not found: " + file);
    std::string text;
    try {
        text = files.getStringFromFile(path);
    } catch (const platform::FileError& e) {
        // File and parse failures are rethrown as Error with the table's name, so callers have one
        // type to handle.
        throw Error("table " + name + ": " + e.what());
    }
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::exception& e) {
        throw Error("table " + name + ": not JSON: " + e.what());
    }
    checkShape(name, doc);
    return doc;
}

std::optional<Json> copyOf(const Json* row) {
    return row ? std::optional<Json>(*row) : std::nullopt;
}

const Json* column(const Json& row, const std::string& field) {
    const auto it = row.find(field);
    return it == row.end() ? nullptr : &*it;
}

Json present(const Json& row, const std::string& field) {
    const Json* value = column(row, field);
    return value ? *value : Json();
}

}  // namespace

// The reference points into the cache and is not a copy. Throws Error if the table cannot be read
// or has the wrong shape.
const Json& TableMetaHelper::getData(const std::string& name) {
    auto& tables = cache();
    if (auto it = tables.find(name); it != tables.end()) return it->second;
    // A table that fails to read is not cached: the next call tries again.
    return tables.emplace(name, readTable(name)).first->second;
}

// An entry "id,name,award" gives three column names in that order. A table absent from all_keys
// throws, even if its own file exists.
std::vector<std::string> TableMetaHelper::getKeys(const std::string& name) {
    const Json& keys = getData("all_keys");
    const auto it = keys.find(name);
    if (it == keys.end()) throw Error("table meta not found!");
    return common::splitList(it->get<std::string>(), ",");
}

// Matches by numeric value, so 7, 7.0 and "7" find the same row. The result is a copy the caller
// may change.
std::optional<Json> TableMetaHelper::getRow(const std::string& name, const Json& value, const std::string& field) {
    if (value.is_null()) return std::nullopt;
    const auto number = numberOf(value);
    // A value that is no number equals no row.
    if (!number) return std::nullopt;
    const Json& data = getData(name);
    // For "id" the document key is used directly, without a scan and without reading the row's own
    // "id" column.
    if (field == "id") return copyOf(column(data, keyOf(*number)));
    for (const auto& row : data) {
        const Json* cell = column(row, field);
        // number is known to hold a value here, so a cell that is not numeric compares unequal.
        if (cell && numberOf(*cell) == number) return row;
    }
    return std::nullopt;
}

// Unlike getRow, compares the JSON values themselves: text "7" does not match the number 7. A null
// value matches a null cell but not a missing column.
std::optional<Json> TableMetaHelper::getRowByField(const std::string& name, const Json& value,
                                                   const std::string& field) {
    for (const auto& row : getData(name)) {
        const Json* cell = column(row, field);
        if (cell && *cell == value) return row;
    }
    return std::nullopt;
}

std::vector<Json> TableMetaHelper::getRows(const std::string& name) {
    std::vector<Json> rows;
    for (const auto& row : getData(name)) rows.push_back(row);
    return rows;
}

// The pointers lead into the cached table. Rows come in table order, not in the order of values.
std::vector<const Json*> TableMetaHelper::getRows(const std::string& name, const std::vector<Json>& values,
                                                  const std::string& field) {
    std::vector<const Json*> rows;
    for (const auto& row : getData(name)) {
        const Json* cell = column(row, field);
        if (!cell) continue;
        for (const auto& value : values) {
            if (*cell == value) {
                rows.push_back(&row);
                // Stops at the first match, so duplicates in values do not add a row twice.
                break;
            }
        }
    }
    return rows;
}

// Sorts by the numeric key, so 2 comes before 10, where text order would put "10" first.
std::map<std::int64_t, Json> TableMetaHelper::getRowsInOrder(const std::string& name) {
    std::map<std::int64_t, Json> rows;
    for (const auto& [key, row] : getData(name).items()) {
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
        // The whole key must be consumed: "12a" parses as 12 but stops at the "a", so it throws.
        if (error != std::errc() || end != key.data() + key.size())
            throw Error("table " + name + ": row id " + key + " is not a whole number");
        rows.emplace(id, row);
    }
    return rows;
}

std::optional<Json> TableMetaHelper::getRowById(const Json& configId) {
    const auto number = numberOf(configId);
    if (!number) return std::nullopt;
    const std::string key = keyOf(*number);
    // The order of the tables is the priority: an id present in both "reward" and "equip" gives
    // the "reward" row, and later tables are not loaded.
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
    // "icon_head" is the fallback for a missing as well as a null "icon".
    return icon.is_null() ? present(*row, "icon_head") : icon;
}

Json TableMetaHelper::getSourceByConfigId(const Json& configId) {
    const auto row = getRowById(configId);
    return row ? present(*row, "source") : Json();
}

// Surrounding blanks are trimmed first because from_chars does not skip them. " 3.5 " gives 3.5,
// while "", "12px" and "inf" give no value: the first is empty, the second has text left over and
// the third is not finite.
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
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || stop != end || !std::isfinite(number)) return std::nullopt;
    return number;
}

std::string TableMetaHelper::keyOf(double id) {
    // Whole ids are written without a fraction, so 12.0 gives "12", while 2.5 goes to fmt and
    // gives "2.5". The bound keeps the cast inside the range of long long, and the finite test has
    // to pass before the cast.
    if (std::isfinite(id) && id == std::floor(id) && std::fabs(id) < 1e18)
        return std::to_string(static_cast<long long>(id));
    return fmt::format("{}", id);
}

}  // namespace qz
