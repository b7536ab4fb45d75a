#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The stored form of the story read marks of every role on the device: records joined by "|",
// each the role id, "-" and either "#" (read everything) or kind entries joined by ";", each the
// kind, ":" and the targets read joined by ",". A record that does not parse is skipped (and so
// dropped at the next write); parsing never throws.
class StoryMarks {
public:
    struct Record {
        bool all = false;
        std::map<int, std::vector<long long>> kinds;
        bool operator==(const Record&) const = default;
    };
    using Records = std::map<long long, Record>;
    using Logger = std::function<void(const std::string& line)>;

    static Records parse(std::string_view text, const Logger& log = {});
    static std::string format(const Records& records);
    // A whole decimal number, nothing around it.
    static bool parseNumber(std::string_view text, long long& out);
};

}  // namespace qz
