/*
 * Copies the entries of an option object into the module's fields and looks them up by name;
 * options of another type leave the fields empty.
 */
#include "lib/Module.h"

namespace qz {

Module::Module(const Json& options) {
    if (!options.is_object()) return;
    for (const auto& [key, value] : options.items()) fields_[key] = value;
}

const Json& Module::field(const std::string& name) const {
    // Static because a reference to it is returned and must outlive the call.
    static const Json none;
    const auto found = fields_.find(name);
    return found == fields_.end() ? none : *found;
}

}  // namespace qz
