#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/BaseClass.h"
#include "lib/Events.h"

namespace qz {

class Record;
class Store;

// How records and views travel: in event arguments, in lists, from every hand-out of a store.
using RecordPtr = std::shared_ptr<Record>;

// One record of a store, or a copy-on-read view of one.
//
// A record object owns its fields. A view owns only what was written into it and reads every
// other field through its source (the stored record, or another view) at the time of the read,
// so it follows later changes of the source until it writes that field itself.
//
// Model classes derive from Record (through Model<T>) and give behaviour through the virtual
// hooks: `ctor` (construction), `setter` (called by `load`), `loaded` (after every `load`),
// `computed` (used by `attributes`) and `validate` (used by `save`). A record refers to its store
// weakly: once the store is gone, every operation that needs it fails with a clear error, while
// the fields stay readable.
class Record : public BaseClass, public EventSource, public std::enable_shared_from_this<Record> {
public:
    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // The class object of every store: "Model".
    static const ClassInfo& classInfo();
    // The store's class while the store lives, else Model's.
    const ClassInfo& getClass() const override;

    // The store this record belongs to; null when it is gone or there never was one. (Not
    // `store()`: on a model class that name is the class's current store.)
    std::shared_ptr<Store> owner() const { return store_.lock(); }
    // The source a view reads through; null for a record object.
    const RecordPtr& source() const { return source_; }
    bool isView() const { return source_ != nullptr; }

    // Raw reads: the own value, else the source's current value; `lookup` is null when no object
    // of the chain holds the field, `field` gives null then.
    const Json* lookup(std::string_view name) const;
    const Json& field(std::string_view name) const;
    bool hasOwn(std::string_view name) const;
    // What was written into this object (for a view: only its own writes).
    const Json& ownFields() const;
    // Writes into this object only, never into the source.
    void set(const std::string& name, Json value);

    const Json& id() const { return field("id"); }
    const Json& cid() const { return field("cid"); }
    bool destroyed() const;

    // The field's value, or `fallback` when it is missing, null or false.
    Json get(std::string_view name, const Json& fallback = 0) const;

    // Gives each field to its setter when the class has one and the object holds no field of
    // that name; stores it otherwise. A given `id` goes first, and `loaded` runs last. Returns
    // the object.
    Record& load(const Json& fields);

    // The declared attributes read from this object (a computed attribute where no field holds
    // the name), plus `id` when it has one.
    Json attributes() const;

    // Same store and the same cid, or the same id.
    bool eql(const Record* other) const;
    bool eql(const RecordPtr& other) const { return eql(other.get()); }

    // Writes this object into its store; a view of the stored record, or null when validation
    // (option `validate`) failed, in which case the store is unchanged.
    RecordPtr save(const Json& options = Json::object());
    RecordPtr updateAttributes(const Json& fields, const Json& options = Json::object());
    RecordPtr updateAttribute(const std::string& name, Json value, const Json& options = Json::object());

    // Takes the record out of its store, marks this object `destroyed`, raises the destroy events
    // and ends every record-level binding of the record.
    Record& destroy(const Json& options = Json::object());
    // Out of the list and the index, without events.
    void remove();

    // A new view of this object.
    RecordPtr clone();
    // A view of what is stored under this object's id, or null.
    RecordPtr exists() const;
    bool isNew() const;

    // Record-level events ride on the store's lists: a binding hears the triggers of every view
    // of the same record and is called with the object that bound, then the arguments after the
    // record. Each returns the callback's handle, which `unbind` takes.
    Callback bind(std::string_view names, Callback callback);
    template <class F>
    Callback bind(std::string_view names, F&& f) {
        return bind(names, qz::callback(std::forward<F>(f)));
    }
    template <class F>
    Callback on(std::string_view names, F&& f) {
        return bind(names, std::forward<F>(f));
    }
    Callback one(std::string_view names, Callback callback);
    template <class F>
    Callback one(std::string_view names, F&& f) {
        return one(names, qz::callback(std::forward<F>(f)));
    }
    // Triggers the name on the store with this object first.
    bool trigger(std::string_view name, const Args& args = {});
    template <class... A>
    bool emit(std::string_view name, A&&... values) {
        if (!heard(name)) return false;  // nobody to hear it: nothing to pack
        return trigger(name, Args{std::any(std::forward<A>(values))...});
    }
    void unbind();  // every binding of the record
    void unbind(std::string_view names, const Callback& callback = nullptr);
    void off(std::string_view names, const Callback& callback = nullptr) { unbind(names, callback); }

    // So that other objects can listenTo a record; with the store gone there is nothing to unbind.
    void bindListener(std::string_view names, const Callback& callback) override { bind(names, callback); }
    void unbindListener(std::string_view names, const Callback& callback) override;
    std::weak_ptr<const void> liveness() const override { return weak_from_this(); }

    // Hooks for model classes.
    //
    // Construction: takes the fields (a JSON object or null), keeps `id` when given and takes the
    // given `cid`, else a new one ("c-" and the store's next counter). An override builds its
    // fields and then calls Record::ctor with them, or `construct` to hand them over uncopied.
    virtual void ctor(const Json& fields);
    // A setter that `load` calls for `name`; true when the class has one (and it ran).
    virtual bool setter(const std::string& name, const Json& value) {
        (void)name;
        (void)value;
        return false;
    }
    // Runs at the end of every `load` with the fields it was given (an object): so a model reacts
    // to what arrived whether it came through `load`, `updateAttributes`, the class-level `update`
    // or the update step of `save`, which loads the stored record.
    virtual void loaded(const Json& fields) { (void)fields; }
    // A computed attribute: its value when the class computes `name`.
    virtual std::optional<Json> computed(const std::string& name) const {
        (void)name;
        return std::nullopt;
    }
    // An error message, or nothing when the record may be saved.
    virtual std::optional<std::string> validate() const { return std::nullopt; }

protected:
    // Record::ctor's work on fields the caller built and gives up (a JSON object or null): they
    // are moved in, not copied.
    void construct(Json fields);
    // A shared_ptr to this object; a record must be held by one (the store makes them so).
    RecordPtr self();
    std::shared_ptr<const Record> self() const;
    std::shared_ptr<Store> requireStore() const;
    // The store has a list for the event; a trigger without one only returns false.
    bool heard(std::string_view name) const;

private:
    friend class Store;
    friend class RecordSequence;

    // What a change step wrote: each field's value before its first write (none: it was missing),
    // so that a step that throws puts the record back as it was.
    using Journal = std::vector<std::pair<std::string, std::optional<Json>>>;
    // Every write of a field goes through here.
    void write(std::string_view name, Json value);
    // The member `name` of a JSON object (null when missing or not an object). Records of a store
    // mostly hold the same names in the same places, so where the name was last found is tried
    // before a search.
    static const Json* member(const Json& object, std::string_view name);
    void rollBack(Journal& journal);

    Json own_;                    // null until the first write, so a fresh view is one allocation
    Journal* journal_ = nullptr;  // set while a change step may have to undo its writes
    RecordPtr source_;
    std::weak_ptr<Store> store_;
    void* slot_ = nullptr;  // its place in the store's sequence while it is stored there
};

}  // namespace qz
