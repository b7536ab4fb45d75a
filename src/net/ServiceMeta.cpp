/*
 * Checks a JSON schema document and builds from it groups, events and field layouts, reachable by
 * name and by id. load parses a file and passes the document to fromJson, which reads each event's
 * layouts with readLayout and fills the id indexes last. A broken rule throws through refuse, so a
 * half-read schema is not handed out. One static slot holds the schema in use: setShared replaces
 * it, and current loads the default file when it is empty.
 */
#include "net/ServiceMeta.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "platform/JsonReader.h"

namespace qz {

namespace {

const std::set<std::string>& knownTypes() {
    static const std::set<std::string> types = {"int",    "long",   "short",    "byte",  "double", "float",   "boolean",
                                                "String", "Object", "Object[]", "int[]", "long[]", "String[]"};
    return types;
}

// Since this does not return, code after a failed check can rely on the condition it tested.
[[noreturn]] void refuse(const std::string& where, const std::string& what) {
    throw Error(where + ": " + what);
}

int readId(const Json& value, const std::string& where) {
    // A number written as 5.0 is a float to the parser and is refused here. Zero is a valid id.
    if (!value.is_number_integer()) refuse(where, "\"id\" must be a whole number");
    const auto id = value.get<long long>();
    if (id < 0 || id > std::numeric_limits<int>::max()) refuse(where, "\"id\" is out of range");
    return static_cast<int>(id);
}

Layout readLayout(const Json& list, const std::string& where, int depth) {
    // The outermost layout has depth 0, so eight levels of Object[] may nest below it and the
    // ninth is refused.
    if (depth > 8) refuse(where, "layouts are nested too deep");
    if (!list.is_array()) refuse(where, "a layout must be a list of fields");
    Layout layout;
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!entry.is_object()) refuse(at, "a field must be an object");
        for (const auto& [key, _] : entry.items()) {
            // Refusing unknown keys turns a misspelt key into an error instead of a setting
            // silently lost.
            if (key != "name" && key != "vtype" && key != "index" && key != "meta")
                refuse(at, "unknown key \"" + key + "\"");
        }
        FieldMeta field;
        field.index = static_cast<int>(i);
        if (!entry.contains("name") || !entry["name"].is_string() || entry["name"].get<std::string>().empty()) {
            refuse(at, "\"name\" must be a non-empty text");
        }
        field.name = entry["name"].get<std::string>();
        const std::string named = where + " field \"" + field.name + "\"";
        // Records are keyed by these names, and replies are built by appending in name order,
        // which needs them to be distinct. A nested layout has its own set, so it may reuse a name
        // of its parent.
        if (!names.insert(field.name).second) refuse(named, "the name is used twice");
        if (!entry.contains("vtype") || !entry["vtype"].is_string()) refuse(named, "\"vtype\" must be a text");
        field.vtype = entry["vtype"].get<std::string>();
        if (!knownTypes().count(field.vtype)) refuse(named, "unknown vtype \"" + field.vtype + "\"");
        // "index" is optional. The place in the list is what decides the wire position, so a given
        // index can only confirm it.
        if (entry.contains("index") &&
            (!entry["index"].is_number_integer() || entry["index"].get<long long>() != static_cast<long long>(i))) {
            refuse(named, "\"index\" must be its position " + std::to_string(i));
        }
        field.whole = field.vtype == "int" || field.vtype == "long" || field.vtype == "short" || field.vtype == "byte";
        field.list = field.vtype == "Object[]";
        if (field.list) {
            if (!entry.contains("meta")) refuse(named, "an Object[] field needs a \"meta\" layout");
            field.meta = readLayout(entry["meta"], where + "." + field.name, depth + 1);
            // The order holds positions, not pointers, so it stays valid when the field is moved
            // into the layout.
            field.metaOrder = nameOrder(field.meta);
        } else if (entry.contains("meta")) {
            refuse(named, "only an Object[] field has a \"meta\" layout");
        }
        layout.push_back(std::move(field));
    }
    return layout;
}

std::shared_ptr<const ServiceMeta>& sharedSlot() {
    // The slot starts null and is returned by reference, so that callers can both read and replace
    // it.
    static std::shared_ptr<const ServiceMeta> schema;
    return schema;
}

}  // namespace

std::vector<std::size_t> nameOrder(const Layout& layout) {
    std::vector<std::size_t> order(layout.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Positions are sorted, not fields, so the layout keeps its wire order: names "c", "a", "b"
    // give [1, 2, 0].
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return layout[a].name < layout[b].name; });
    return order;
}

std::shared_ptr<const ServiceMeta> ServiceMeta::fromJson(const Json& document, const std::string& source) {
    if (!document.is_object()) refuse(source, "the schema must be an object of groups");
    auto schema = std::make_shared<ServiceMeta>();
    for (const auto& [groupName, groupDoc] : document.items()) {
        const std::string where = source + ": group " + groupName;
        if (groupName.empty() || groupName.find('.') != std::string::npos)
            refuse(where, "a group name must be non-empty, without dots");
        if (!groupDoc.is_object()) refuse(where, "a group must be an object");
        if (!groupDoc.contains("id")) refuse(where, "\"id\" is missing");
        GroupMeta group;
        group.name = groupName;
        group.id = readId(groupDoc["id"], where);
        if (group.id == DEVELOPER_SERVICE_ID) refuse(where, "id 3 is the developer command's");
        std::set<int> eventIds;
        for (const auto& [eventName, eventDoc] : groupDoc.items()) {
            // The group's own id sits among its events, so no event can be called "id".
            if (eventName == "id") continue;
            const std::string at = source + ": " + groupName + "." + eventName;
            if (eventName.find('.') != std::string::npos) refuse(at, "an event name must not hold dots");
            if (!eventDoc.is_object()) refuse(at, "an event must be an object");
            for (const auto& [key, _] : eventDoc.items()) {
                if (key != "id" && key != "ins" && key != "outs") refuse(at, "unknown key \"" + key + "\"");
            }
            if (!eventDoc.contains("id")) refuse(at, "\"id\" is missing");
            EventMeta event;
            event.name = eventName;
            event.id = readId(eventDoc["id"], at);
            // Event ids need only differ within their group, since eventById looks them up under
            // one group.
            if (!eventIds.insert(event.id).second)
                refuse(at, "event id " + std::to_string(event.id) + " is used twice");
            // A missing "ins" or "outs" counts as an empty layout.
            event.ins = readLayout(eventDoc.value("ins", Json::array()), at + " ins", 0);
            event.outs = readLayout(eventDoc.value("outs", Json::array()), at + " outs", 0);
            event.outsOrder = nameOrder(event.outs);
            group.events.emplace(eventName, std::move(event));
        }
        // Compares with the groups already stored, so that of two groups sharing an id the later
        // one is refused and the earlier one is named.
        for (const auto& [otherName, other] : schema->groups_) {
            if (other.id == group.id)
                refuse(where, "id " + std::to_string(group.id) + " is taken by group " + otherName);
        }
        schema->groups_.emplace(groupName, std::move(group));
    }
    // The indexes hold addresses, so they are filled only after all groups and events have been
    // moved to their final places. Map nodes do not move afterwards.
    for (const auto& [name, group] : schema->groups_) {
        schema->byId_[group.id] = &group;
        auto& events = schema->eventsById_[&group];
        for (const auto& [eventName, event] : group.events) events[event.id] = &event;
    }
    return schema;
}

std::shared_ptr<const ServiceMeta> ServiceMeta::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read the protocol schema " + path);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    Json document = platform::JsonReader::parse(text.str(), path, &why);
    // The parser reports failure by a discarded value, with the reason in `why`.
    if (document.is_discarded()) throw Error(why);
    return fromJson(document, path);
}

std::shared_ptr<const ServiceMeta> ServiceMeta::current() {
    auto& schema = sharedSlot();
    // If loading throws, the slot stays empty and the next call tries again. The returned pointer
    // keeps its schema alive even if setShared replaces it later.
    if (!schema) schema = load(DEFAULT_PATH);
    return schema;
}

void ServiceMeta::setShared(std::shared_ptr<const ServiceMeta> schema) {
    // Installing null makes the next current() load the default file. A plain reference from
    // shared() lasts only as long as something still holds the old schema.
    sharedSlot() = std::move(schema);
}

const GroupMeta* ServiceMeta::group(const std::string& name) const {
    const auto found = groups_.find(name);
    return found == groups_.end() ? nullptr : &found->second;
}

const GroupMeta* ServiceMeta::groupById(int id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

const EventMeta* ServiceMeta::eventById(const GroupMeta& group, int id) const {
    // The lookup goes by the group's address, so `group` must be this schema's own object; a copy
    // of it finds nothing.
    const auto events = eventsById_.find(&group);
    if (events == eventsById_.end()) return nullptr;
    const auto found = events->second.find(id);
    return found == events->second.end() ? nullptr : found->second;
}

}  // namespace qz
