#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "lib/Events.h"
#include "lib/Record.h"
#include "lib/RecordSequence.h"

namespace qz {

// The class object of one record store at run time: its name and base, its declared attributes,
// its ordered records with the index by id, its counter, its comparator, and its own class-level
// event lists (class-level listeners get the Store as emitter).
//
// Every hand-out is a fresh view of a stored record. Removal never edits a list that someone
// walks: `records()` hands out a list that never changes, and a change while it is held goes to
// a new one. The records live in a tree (RecordSequence), so that each change costs log n.
class Store : public BaseClass, public Events {
public:
    using List = std::vector<RecordPtr>;
    // True when the first stored record goes before the second.
    using Comparator = std::function<bool(const Record&, const Record&)>;
    // Makes an empty object of the model's record class.
    using Factory = std::function<RecordPtr()>;

    // A new store class `name` derived from Model, empty, with no listeners and the attributes.
    static std::shared_ptr<Store> setup(const std::string& name, const std::vector<std::string>& attributes,
                                        Factory factory, const std::type_info& recordType = typeid(Record));

    ~Store() override;

    const ClassInfo& getClass() const override { return info(); }
    const ClassInfo& info() const { return *infos_.back(); }
    const std::string& className() const { return info().name(); }
    // "{Name}": the text form of a class.
    std::string toString() const override { return info().text(); }

    const std::vector<std::string>& attributes() const { return attributes_; }
    long long idCounter() const { return idCounter_; }
    const Comparator& comparator() const { return comparator_; }
    void setComparator(Comparator comparator);
    const std::type_info& recordType() const { return *recordType_; }
    // The record class has no setters, load hook or computed attributes of its own (Model sets
    // it): a save then writes only the attributes the saved object does not read from the stored
    // record itself.
    void setPlainFields(bool plain) { plainFields_ = plain; }
    // The record class keeps Record's `ctor` (Model sets it): fields handed over by value are then
    // moved into the new record instead of copied.
    void setPlainCtor(bool plain) { plainCtor_ = plain; }

    // The stored records themselves (not views), in order. The list handed out never changes.
    std::shared_ptr<const List> records() const;
    // id text and cid text -> stored record.
    const std::unordered_map<std::string, RecordPtr>& irecords() const { return index_; }
    // The stored record under the id (or cid), or null.
    RecordPtr stored(const Json& id) const;

    // Sets the name, empties the store, takes the attributes when there are any, drops the
    // listeners.
    Store& configure(const std::string& name, const std::vector<std::string>& attributes);

    RecordPtr find(const Json& id) const;
    RecordPtr exists(const Json& id) const;
    RecordPtr first() const;
    List all() const;
    // fn(view, 1-based position), in order, over the list as it was when the walk began.
    void each(const std::function<void(const RecordPtr&, std::size_t)>& fn) const;
    // pred(stored record, 1-based position).
    List select(const std::function<bool(const Record&, std::size_t)>& pred) const;
    RecordPtr findByAttribute(const std::string& name, const Json& value) const;
    List findAllByAttribute(const std::string& name, const Json& value) const;
    std::size_t count() const { return sequence_.size(); }

    // Adds records from server data (option `clear` empties the store first); views of the added
    // records. Either every record goes in or, on an error, none.
    List refresh(const Json& values, const Json& options = Json::object());
    // The same, taking the values over: each record's fields are moved in rather than copied.
    List refresh(Json&& values, const Json& options = Json::object());
    RecordPtr create(const Json& fields, const Json& options = Json::object());
    RecordPtr create(Json&& fields, const Json& options = Json::object());
    RecordPtr update(const Json& id, const Json& fields, const Json& options = Json::object());
    RecordPtr destroy(const Json& id, const Json& options = Json::object());
    // Empties the list and the index at once, with no events.
    void deleteAll();
    // Drops every listener of the class (record-level bindings with them), then destroys every
    // record of the list as it was when the call began.
    void destroyAll(const Json& options = Json::object());
    // Re-orders the records by the comparator (stable); unchanged when the comparator throws.
    Store& sort();
    // A store class derived from this one: its own copy of the attributes, no records, no
    // listeners; the comparator, the record class and the counter value stay.
    std::shared_ptr<Store> sub(const std::string& name);
    // A new id text, prefix and the next counter value, that the index does not hold yet.
    std::string uid(const std::string& prefix = "");
    // Record objects (not stored) from a JSON text or value: a list gives one per element, a
    // non-empty record one, null or an empty record none.
    List fromJSON(const Json& value);

    // A new record object of the model's class (not stored).
    RecordPtr make(const Json& fields = Json::object());
    RecordPtr make(Json&& fields);
    // A new view of `source` (a stored record, a record object or another view).
    RecordPtr view(const RecordPtr& source) const;

protected:
    // A trigger whose first argument is a record reaches the record-level bindings of that record.
    Routes routesOf(const Args& args) const override;

private:
    friend class Record;
    struct Key {
        explicit Key() = default;
    };

public:
    Store(Key, const std::string& name, const ClassInfo* base, std::shared_ptr<Store> parent);

private:
    // A record-level binding made through `binder`, routed by its cid and id.
    Callback bindFor(const Record& binder, std::string_view names, Callback callback);
    static Routes routesOfRecord(const Record& record);
    // fromJSON; with `owned` (the same value as `value`, given up by the caller) the records take
    // its elements over.
    List objectsFrom(const Json& value, Json* owned);
    List refreshed(const List& objects, const Json& options);
    RecordPtr createStep(Record& object, const Json& options);
    // `found`: the stored record under the object's id, as save found it.
    RecordPtr updateStep(Record& object, const Json& options, RecordPtr found);
    // record.load(object.attributes()) for a plain record class, without copying what `object`
    // reads through from `record`.
    static void loadPlain(Record& record, const Record& object, const std::vector<std::string>& attributes);
    // Puts record objects into the store as one change (see refresh); `sort` orders the result.
    void add(const List& objects, bool clear, bool sort);
    // Takes the first record that eql `object` out of the list, and that record's keys out of the
    // index.
    void removeRecord(const Record& object);
    // The first stored record (in order) that eql `object`, or null.
    RecordPtr firstEql(const Record& object) const;
    // Moves a stored record whose fields changed to where a stable sort would put it.
    void place(const RecordPtr& record);
    // Kept lists are never edited: the next `records()` makes a new one.
    void changed() { list_.reset(); }
    RecordPtr blank() const;
    static std::shared_ptr<Store> made(const std::string& name, const ClassInfo* base, std::shared_ptr<Store> parent);

    std::weak_ptr<Store> weak_;                      // this store, for the records it makes
    std::vector<std::unique_ptr<ClassInfo>> infos_;  // the last one is current; old ones stay valid
    std::shared_ptr<Store> parent_;                  // the base store, kept for its ClassInfo
    std::vector<std::string> attributes_;
    RecordSequence sequence_;
    mutable std::shared_ptr<const List> list_;  // what records() handed out, until a change
    std::unordered_map<std::string, RecordPtr> index_;
    // The sequence is in the comparator's order (kept so by every sorted change); a change with
    // `sort` false clears it, and the next sorted change sorts the whole list.
    bool ordered_ = true;
    // Some stored record is not in the index under its own id or cid (ids of one record that are
    // the cids of another): removal then searches the list, as the index cannot tell.
    bool shadowed_ = false;
    long long idCounter_ = 0;
    Comparator comparator_;
    Factory factory_;
    const std::type_info* recordType_ = &typeid(Record);
    bool plainFields_ = false;
    bool plainCtor_ = false;
};

}  // namespace qz
