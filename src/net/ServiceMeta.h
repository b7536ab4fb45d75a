#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/Error.h"

namespace qz {

// One field of an argument or reply layout, in wire order.
struct FieldMeta {
    int index = 0;                // its position in the layout
    std::string name;             // its name in the argument or reply record ("baseOutfit.id" is one flat key)
    std::string vtype;            // the server's type name: "int", "long", "String", "Object[]", ...
    std::vector<FieldMeta> meta;  // "Object[]" only: the layout of each element
    // Worked out by the loader, for the reader's speed:
    bool whole = false;                  // "int", "long", "short", "byte": whole numbers
    bool list = false;                   // "Object[]"
    std::vector<std::size_t> metaOrder;  // positions of `meta` in the order of their names
};
using Layout = std::vector<FieldMeta>;

struct EventMeta {
    std::string name;
    int id = 0;
    Layout ins;
    Layout outs;
    std::vector<std::size_t> outsOrder;  // positions of `outs` in the order of their names
};

struct GroupMeta {
    std::string name;
    int id = 0;
    std::map<std::string, EventMeta> events;
};

// The protocol schema: groups of services with their ids and layouts. It is read from a JSON file
// (res/protocol/services.json); docs/protocol.md gives its form. A bad file is refused whole.
// The positions of a layout's fields in the order of their names (records keep their fields so).
std::vector<std::size_t> nameOrder(const Layout& layout);

class ServiceMeta {
public:
    static constexpr const char* DEFAULT_PATH = "res/protocol/services.json";
    // The service id that the developer command frame uses; no group may take it.
    static constexpr int DEVELOPER_SERVICE_ID = 3;

    ServiceMeta() = default;
    ServiceMeta(const ServiceMeta&) = delete;  // its indexes point into itself
    ServiceMeta& operator=(const ServiceMeta&) = delete;

    // Checks and reads a schema document; `source` names it in error messages.
    static std::shared_ptr<const ServiceMeta> fromJson(const Json& document, const std::string& source = "schema");
    static std::shared_ptr<const ServiceMeta> load(const std::string& path);

    // The schema in use: loaded from DEFAULT_PATH on first use unless one was installed.
    static const ServiceMeta& shared() { return *current(); }
    static std::shared_ptr<const ServiceMeta> current();
    static void setShared(std::shared_ptr<const ServiceMeta> schema);

    const GroupMeta* group(const std::string& name) const;
    const GroupMeta* groupById(int id) const;
    const EventMeta* eventById(const GroupMeta& group, int id) const;
    const std::map<std::string, GroupMeta>& groups() const { return groups_; }

private:
    std::map<std::string, GroupMeta> groups_;
    std::unordered_map<int, const GroupMeta*> byId_;
    std::unordered_map<const GroupMeta*, std::unordered_map<int, const EventMeta*>> eventsById_;
};

}  // namespace qz
