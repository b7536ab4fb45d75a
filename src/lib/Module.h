#pragma once

#include <functional>
#include <string>
#include <type_traits>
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
    // `f` is a callable taking a Module, or a member function of the object's own class (a
    // subclass's method gets the object as that subclass).
    template <class F, class... Extra>
    auto proxy(F f, Extra... extra) {
        return [this, f = std::move(f), ... extra = std::move(extra)](auto&&... args) {
            using Owner = typename MemberOf<F>::type;
            if constexpr (std::is_void_v<Owner> || std::is_base_of_v<Owner, Module>) {
                return std::invoke(f, *this, extra..., std::forward<decltype(args)>(args)...);
            } else {
                // Checked: a method of another subclass is refused, not called on the wrong object.
                auto* owner = dynamic_cast<Owner*>(this);
                if (!owner) throw Error("proxy: the method belongs to another class than " + className());
                return std::invoke(f, *owner, extra..., std::forward<decltype(args)>(args)...);
            }
        };
    }

protected:
    Json fields_ = Json::object();

private:
    // The class of a member pointer; void for any other callable.
    template <class F>
    struct MemberOf {
        using type = void;
    };
    template <class R, class C>
    struct MemberOf<R C::*> {
        using type = C;
    };
};

}  // namespace qz
