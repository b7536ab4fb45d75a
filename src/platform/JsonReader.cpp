#include "platform/JsonReader.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

// Builds the value from the parser's events. An object's members are appended while they come in
// name order; from the first that does not, the object's members are gathered and sorted once at
// its end (table keys come as "9" before "10", and placing each one as it comes would move the
// members after it every time). Of repeated keys the last wins.
class TreeBuilder {
public:
    using Member = std::pair<std::string, Json>;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string& /*text*/) { return put(Json(value)); }
    bool string(std::string& value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t /*size*/) {
        Level& level = push();
        level.value = Json(Json::value_t::object);
        level.gathering = false;
        return true;
    }
    bool key(std::string& name) {
        levels_[depth_ - 1].key = std::move(name);
        return true;
    }
    bool end_object() {
        Level& level = levels_[--depth_];
        if (level.gathering) {
            level.value.get_ref<Json::object_t&>().assign_members(level.members);
            level.members.clear();
        }
        return put(std::move(level.value));
    }
    bool start_array(std::size_t /*size*/) {
        push().value = Json(Json::value_t::array);
        return true;
    }
    bool end_array() { return put(std::move(levels_[--depth_].value)); }

    bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    Json& root() { return root_; }
    const std::string& error() const { return error_; }

private:
    // An open array or object; levels are reused, so their gathered members' room is kept.
    struct Level {
        Json value;
        bool gathering = false;
        std::vector<Member> members;
        std::string key;
    };

    Level& push() {
        if (depth_ == levels_.size()) levels_.emplace_back();
        return levels_[depth_++];
    }
    bool put(Json&& value) {
        if (depth_ == 0) {
            root_ = std::move(value);
            return true;
        }
        Level& level = levels_[depth_ - 1];
        if (level.value.is_array()) {
            level.value.get_ref<Json::array_t&>().push_back(std::move(value));
            return true;
        }
        auto& members = level.value.get_ref<Json::object_t&>();
        if (!level.gathering && (members.empty() || members.rbegin()->first < level.key)) {
            members.try_emplace(members.end(), std::move(level.key), std::move(value));
            return true;
        }
        if (!level.gathering) {
            level.gathering = true;
            for (auto& member : members) level.members.emplace_back(member.first, std::move(member.second));
        }
        level.members.emplace_back(std::move(level.key), std::move(value));
        return true;
    }

    std::vector<Level> levels_;
    std::size_t depth_ = 0;
    Json root_;
    std::string error_;
};

}  // namespace

std::size_t JsonReader::tooDeepAt(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > maxDepth) return i;
                break;
            case ']':
            case '}':
                // An unbalanced close is the parser's to refuse.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return std::string_view::npos;
}

Json JsonReader::parse(std::string_view text, std::string_view source, std::string* error) {
    const auto refuse = [&](const std::string& why) {
        if (error) *error = std::string(source) + why;
        return Json(Json::value_t::discarded);
    };
    if (const std::size_t at = tooDeepAt(text); at != std::string_view::npos) {
        return refuse(" nests deeper than " + std::to_string(kMaxDepth) + " levels (at byte " + std::to_string(at) +
                      ")");
    }
    TreeBuilder builder;
    if (!Json::sax_parse(text, &builder)) return refuse(" is not JSON: " + builder.error());
    return std::move(builder.root());
}

}  // namespace platform
