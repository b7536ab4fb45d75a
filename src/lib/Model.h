#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lib/Record.h"
#include "lib/Store.h"

namespace qz {

// A typed handle over a store whose records are of class T: the class-level operations, handing
// out std::shared_ptr<T>. It serves the store of a model class and the stores derived from it
// with `sub`. Class-level events go through the Store itself (`->bind`, `->trigger`, ...).
template <class T>
class StoreRef {
public:
    using Ptr = std::shared_ptr<T>;
    using List = std::vector<Ptr>;

    explicit StoreRef(std::shared_ptr<Store> store) : store_(std::move(store)) {
        if (!store_) throw Error("a store handle needs a store");
        if (store_->recordType() != typeid(T))
            throw Error("the store " + store_->className() + " holds another record class");
    }

    const std::shared_ptr<Store>& store() const { return store_; }
    Store* operator->() const { return store_.get(); }
    Store& operator*() const { return *store_; }

    static Ptr cast(const RecordPtr& record) { return std::static_pointer_cast<T>(record); }
    static List cast(const Store::List& records) {
        List out;
        out.reserve(records.size());
        for (const RecordPtr& record : records) out.push_back(cast(record));
        return out;
    }

    // A new record object, not stored.
    Ptr make(const Json& fields = Json::object()) const { return cast(store_->make(fields)); }
    Ptr make(Json&& fields) const { return cast(store_->make(std::move(fields))); }

    Ptr find(const Json& id) const { return cast(store_->find(id)); }
    Ptr exists(const Json& id) const { return cast(store_->exists(id)); }
    Ptr first() const { return cast(store_->first()); }
    List all() const { return cast(store_->all()); }
    // fn(view) or fn(view, 1-based position).
    template <class F>
    void each(F&& fn) const {
        store_->each([&fn](const RecordPtr& record, std::size_t position) {
            if constexpr (std::is_invocable_v<F&, const Ptr&, std::size_t>) {
                fn(cast(record), position);
            } else {
                fn(cast(record));
            }
        });
    }
    // pred(stored record) or pred(stored record, 1-based position).
    template <class F>
    List select(F&& pred) const {
        return cast(store_->select([&pred](const Record& record, std::size_t position) -> bool {
            if constexpr (std::is_invocable_v<F&, const T&, std::size_t>) {
                return pred(static_cast<const T&>(record), position);
            } else {
                return pred(static_cast<const T&>(record));
            }
        }));
    }
    Ptr findByAttribute(const std::string& name, const Json& value) const {
        return cast(store_->findByAttribute(name, value));
    }
    List findAllByAttribute(const std::string& name, const Json& value) const {
        return cast(store_->findAllByAttribute(name, value));
    }
    std::size_t count() const { return store_->count(); }

    List refresh(const Json& values, const Json& options = Json::object()) const {
        return cast(store_->refresh(values, options));
    }
    List refresh(Json&& values, const Json& options = Json::object()) const {
        return cast(store_->refresh(std::move(values), options));
    }
    Ptr create(const Json& fields, const Json& options = Json::object()) const {
        return cast(store_->create(fields, options));
    }
    Ptr create(Json&& fields, const Json& options = Json::object()) const {
        return cast(store_->create(std::move(fields), options));
    }
    Ptr update(const Json& id, const Json& fields, const Json& options = Json::object()) const {
        return cast(store_->update(id, fields, options));
    }
    Ptr destroy(const Json& id, const Json& options = Json::object()) const {
        return cast(store_->destroy(id, options));
    }
    void deleteAll() const { store_->deleteAll(); }
    void destroyAll(const Json& options = Json::object()) const { store_->destroyAll(options); }
    const StoreRef& sort() const {
        store_->sort();
        return *this;
    }
    StoreRef sub(const std::string& name) const { return StoreRef(store_->sub(name)); }
    std::string uid(const std::string& prefix = "") const { return store_->uid(prefix); }
    List fromJSON(const Json& value) const { return cast(store_->fromJSON(value)); }
    const StoreRef& configure(const std::string& name, const std::vector<std::string>& attributes) const {
        store_->configure(name, attributes);
        return *this;
    }

private:
    std::shared_ptr<Store> store_;
};

// The base of a model class: `class GuardModels : public qz::Model<GuardModels> { ... };`
//
// `setup` makes the class's store (again, as a new class, each time it is called). The class may
// define `static bool comparator(const T& a, const T& b)`, which becomes the store's order, and
// override the hooks of Record. The class-level operations are statics handing out views as
// std::shared_ptr<T>; `models()` gives them all as a StoreRef, the class-level `destroy` (whose name
// the record's own takes) among them.
template <class T>
class Model : public Record {
public:
    using Ptr = std::shared_ptr<T>;
    using List = std::vector<Ptr>;

    static StoreRef<T> setup(const std::string& name, const std::vector<std::string>& attributes) {
        auto st = Store::setup(
            name, attributes, [] { return RecordPtr(std::make_shared<T>()); }, typeid(T));
        if constexpr (requires(const T& a, const T& b) {
                          { T::comparator(a, b) } -> std::convertible_to<bool>;
                      }) {
            st->setComparator([](const Record& a, const Record& b) -> bool {
                return T::comparator(static_cast<const T&>(a), static_cast<const T&>(b));
            });
        }
        // A class that keeps Record's setter, load hook and computed attributes loads a save's
        // attributes as plain fields.
        if constexpr (requires {
                          &T::setter;
                          &T::loaded;
                          &T::computed;
                      }) {
            st->setPlainFields(
                std::is_same_v<decltype(&T::setter), bool (Record::*)(const std::string&, const Json&)> &&
                std::is_same_v<decltype(&T::loaded), void (Record::*)(const Json&)> &&
                std::is_same_v<decltype(&T::computed), std::optional<Json> (Record::*)(const std::string&) const>);
        }
        // A class that keeps Record's ctor can take fields over without a copy.
        if constexpr (requires { &T::ctor; }) {
            st->setPlainCtor(std::is_same_v<decltype(&T::ctor), void (Record::*)(const Json&)>);
        }
        slot() = st;
        return StoreRef<T>(std::move(st));
    }

    static const std::shared_ptr<Store>& store() {
        if (!slot()) throw Error("the store of this model class is not set up");
        return slot();
    }
    static StoreRef<T> models() { return StoreRef<T>(store()); }
    static const ClassInfo& classInfo() { return store()->info(); }
    static Ptr cast(const RecordPtr& record) { return StoreRef<T>::cast(record); }

    static Ptr make(const Json& fields = Json::object()) { return models().make(fields); }
    static Ptr make(Json&& fields) { return models().make(std::move(fields)); }
    static Ptr find(const Json& id) { return models().find(id); }
    using Record::exists;
    static Ptr exists(const Json& id) { return models().exists(id); }
    static Ptr first() { return models().first(); }
    static List all() { return models().all(); }
    template <class F>
    static void each(F&& fn) {
        models().each(std::forward<F>(fn));
    }
    template <class F>
    static List select(F&& pred) {
        return models().select(std::forward<F>(pred));
    }
    static Ptr findByAttribute(const std::string& name, const Json& value) {
        return models().findByAttribute(name, value);
    }
    static List findAllByAttribute(const std::string& name, const Json& value) {
        return models().findAllByAttribute(name, value);
    }
    static std::size_t count() { return store()->count(); }
    static List refresh(const Json& values, const Json& options = Json::object()) {
        return models().refresh(values, options);
    }
    // Fields handed over by value are moved into the records.
    static List refresh(Json&& values, const Json& options = Json::object()) {
        return models().refresh(std::move(values), options);
    }
    static Ptr create(const Json& fields, const Json& options = Json::object()) {
        return models().create(fields, options);
    }
    static Ptr create(Json&& fields, const Json& options = Json::object()) {
        return models().create(std::move(fields), options);
    }
    static Ptr update(const Json& id, const Json& fields, const Json& options = Json::object()) {
        return models().update(id, fields, options);
    }
    static void deleteAll() { store()->deleteAll(); }
    static void destroyAll(const Json& options = Json::object()) { store()->destroyAll(options); }
    static StoreRef<T> sort() {
        store()->sort();
        return models();
    }
    static StoreRef<T> sub(const std::string& name) { return models().sub(name); }
    static std::string uid(const std::string& prefix = "") { return store()->uid(prefix); }
    static List fromJSON(const Json& value) { return models().fromJSON(value); }
    static StoreRef<T> configure(const std::string& name, const std::vector<std::string>& attributes) {
        store()->configure(name, attributes);
        return models();
    }

private:
    static std::shared_ptr<Store>& slot() {
        static std::shared_ptr<Store> kept;
        return kept;
    }
};

}  // namespace qz
