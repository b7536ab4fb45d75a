#pragma once

#include <string>

#include "lib/Error.h"

namespace qz {

// The class object of a class: its name and its base. Classes made at run time (the stores that
// `sub` derives) make one of their own; compiled classes get theirs from QZ_CLASS.
class ClassInfo {
public:
    ClassInfo(std::string name, const ClassInfo* super) : name_(std::move(name)), super_(super) {}

    const std::string& name() const { return name_; }
    const ClassInfo* super() const { return super_; }
    // "{Name}"
    std::string text() const { return "{" + name_ + "}"; }
    // True when `other` is this class's base, or its base's base, ...; never for itself.
    bool isSubclassOf(const ClassInfo& other) const;

private:
    std::string name_;
    const ClassInfo* super_;
};

// The root of the client's classes.
class BaseClass {
public:
    virtual ~BaseClass() = default;

    static const ClassInfo& classInfo();
    virtual const ClassInfo& getClass() const { return classInfo(); }
    const std::string& className() const { return getClass().name(); }

    // True when the object's class is `cls` or derives from it.
    bool isInstanceOf(const ClassInfo& cls) const;
    template <class T>
    bool isInstanceOf() const {
        return isInstanceOf(T::classInfo());
    }

    // "{Name}: 0x..." (the class's text form, a colon, a blank and the object's address).
    virtual std::string toString() const;

    // Gives every field of `defaults` to `target` where the target's field is missing or null.
    static Json merge(Json target, const Json& defaults);
};

}  // namespace qz

// Declares a compiled class's class object. Put it first in the class body; it leaves the access
// at public.
#define QZ_CLASS(Name, Base)                                                       \
public:                                                                            \
    static const ::qz::ClassInfo& classInfo() {                                    \
        static const ::qz::ClassInfo info(#Name, &Base::classInfo());              \
        return info;                                                               \
    }                                                                              \
    const ::qz::ClassInfo& getClass() const override { return classInfo(); }      \
                                                                                   \
public:
