#pragma once

#include <functional>
#include <string>
#include <utility>

#include "lib/BaseClass.h"

namespace qz {

// The option-copying base: the constructor copies the fields of an option record onto the object.
class Module : public BaseClass {
    QZ_CLASS(Module, BaseClass)

    explicit Module(const Json& options = Json::object());

    // The object's own fields (what the options brought and what was set since).
    const Json& fields() const { return fields_; }
    // A field's value, null when the object has none.
    const Json& field(const std::string& name) const;
    void set(const std::string& name, Json value) { fields_[name] = std::move(value); }
    bool has(const std::string& name) const { return fields_.contains(name); }

    // A callable that calls `f` with this object first, then `extra`, then the call's own arguments.
    template <class F, class... Extra>
    auto proxy(F f, Extra... extra) {
        return [this, f = std::move(f), ... extra = std::move(extra)](auto&&... args) {
            return std::invoke(f, *this, extra..., std::forward<decltype(args)>(args)...);
        };
    }

protected:
    Json fields_ = Json::object();
};

}  // namespace qz
