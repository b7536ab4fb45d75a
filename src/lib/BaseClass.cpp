/*
 * Answers class questions by following base pointers and comparing class objects by address, so
 * two classes of the same name stay distinct.
 */
#include "lib/BaseClass.h"

#include <fmt/format.h>

namespace qz {

bool ClassInfo::isSubclassOf(const ClassInfo& other) const {
    for (const ClassInfo* base = super_; base; base = base->super()) {
        if (base == &other) return true;
    }
    return false;
}

const ClassInfo& BaseClass::classInfo() {
    static const ClassInfo info("BaseClass", nullptr);
    return info;
}

bool BaseClass::isInstanceOf(const ClassInfo& cls) const {
    const ClassInfo& own = getClass();
    return &own == &cls || own.isSubclassOf(cls);
}

std::string BaseClass::toString() const {
    return fmt::format("{}: {}", getClass().text(), static_cast<const void*>(this));
}

Json BaseClass::merge(Json target, const Json& defaults) {
    if (!target.is_object()) target = Json::object();
    if (!defaults.is_object()) return target;
    for (const auto& [key, value] : defaults.items()) {
        const auto found = target.find(key);
        // Only missing or null fields are filled: {a: null, b: 0} with defaults {a: 1, b: 2, c: 3}
        // becomes {a: 1, b: 0, c: 3}.
        if (found == target.end() || found->is_null()) target[key] = value;
    }
    return target;
}

}  // namespace qz
