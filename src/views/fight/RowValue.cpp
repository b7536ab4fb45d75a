/*
 * Reads loosely typed cells through one lookup that treats a row that is no object, an absent key
 * and a null alike as no cell, leaving each reader to pick its own default.
 */
#include "views/fight/RowValue.h"

#include "data/Common.h"

namespace qz::fight {

namespace {

const platform::Json* cell(const platform::Json& row, std::string_view key) {
    if (!row.is_object()) return nullptr;
    const auto it = row.find(key);
    return it == row.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

std::string RowValue::text(const platform::Json& row, std::string_view key) {
    const platform::Json* value = cell(row, key);
    if (!value) return {};
    return value->is_string() ? value->get<std::string>() : value->dump();
}

double RowValue::number(const platform::Json& row, std::string_view key, double fallback) {
    const platform::Json* value = cell(row, key);
    if (!value) return fallback;
    if (value->is_number()) return value->get<double>();
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_string() && !value->get<std::string>().empty()) {
        // A text "12" gives a list of one and so 12; "1,2" gives two numbers, which is no single
        // value, and falls back.
        const auto list = common::string2NumberList(*value, ",");
        if (list.size() == 1) return list[0];
    }
    return fallback;
}

// A cell of 0 or false counts as present, so this tells a written zero from a gap, which number
// with its default fallback cannot.
bool RowValue::has(const platform::Json& row, std::string_view key) {
    const platform::Json* value = cell(row, key);
    return value && !(value->is_string() && value->get<std::string>().empty());
}

}  // namespace qz::fight
