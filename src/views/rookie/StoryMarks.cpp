/*
 * Converts the read marks between their stored text and Records. parse() cuts the text at "|",
 * then each record at "-", ";", ":" and ",", and format() joins the same pieces again. For example
 * "12-1:101,102;2:501|13-#" says that role 12 has read two targets of kind 1 and one of kind 2,
 * and role 13 everything.
 */
#include "views/rookie/StoryMarks.h"

#include <charconv>

namespace qz {

namespace {

// Keeps empty pieces: "a,,b" gives three parts and an empty text gives one. The parts point into
// `text`, which must outlive them.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// On false the record may be half filled; parse() then drops it whole.
bool parseMarks(std::string_view marks, StoryMarks::Record& record) {
    if (marks == "#") {
        record.all = true;
        return true;
    }
    // A role with nothing read, stored as "12-", is valid.
    if (marks.empty()) return true;
    for (const std::string_view entry : splitAt(marks, ';')) {
        const std::size_t colon = entry.find(':');
        long long kind = 0;
        if (colon == std::string_view::npos || !StoryMarks::parseNumber(entry.substr(0, colon), kind)) return false;
        auto& targets = record.kinds[static_cast<int>(kind)];
        const std::string_view list = entry.substr(colon + 1);
        if (list.empty()) continue;
        for (const std::string_view piece : splitAt(list, ',')) {
            long long target = 0;
            if (!StoryMarks::parseNumber(piece, target)) return false;
            targets.push_back(target);
        }
    }
    return true;
}

}  // namespace

// Use `out` only after true: "12a" fails, yet has already written 12. A minus sign is accepted; a
// plus sign, spaces and overflow are not.
bool StoryMarks::parseNumber(std::string_view text, long long& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

StoryMarks::Records StoryMarks::parse(std::string_view text, const Logger& log) {
    Records records;
    if (text.empty()) return records;
    for (const std::string_view item : splitAt(text, '|')) {
        if (item.empty()) continue;
        // The first dash ends the role id, so a negative id would not be read back.
        const std::size_t dash = item.find('-');
        long long roleId = 0;
        if (dash == std::string_view::npos || !parseNumber(item.substr(0, dash), roleId)) {
            if (log) log("StoryChapter: a record without a role id is skipped: " + std::string(item));
            continue;
        }
        Record record;
        if (!parseMarks(item.substr(dash + 1), record)) {
            if (log)
                log("StoryChapter: the marks of role " + std::to_string(roleId) +
                    " do not parse: " + std::string(item));
            continue;
        }
        // If a role occurs twice, the later record wins.
        records[roleId] = std::move(record);
    }
    return records;
}

std::string StoryMarks::format(const Records& records) {
    std::string text;
    for (const auto& [roleId, record] : records) {
        if (!text.empty()) text += '|';
        text += std::to_string(roleId) + '-';
        // "#" replaces the kinds, even if some are still listed.
        if (record.all) {
            text += '#';
            continue;
        }
        bool firstKind = true;
        for (const auto& [kind, targets] : record.kinds) {
            if (!firstKind) text += ';';
            firstKind = false;
            text += std::to_string(kind) + ':';
            for (std::size_t i = 0; i < targets.size(); ++i) {
                if (i) text += ',';
                text += std::to_string(targets[i]);
            }
        }
    }
    return text;
}

}  // namespace qz
