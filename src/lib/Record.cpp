/*
 * Field reads walk from an object's own JSON through its chain of sources, while writes stay in
 * the object itself and, during a change step, are noted in a journal that can undo them. Saving,
 * destroying and cloning go through the store, which is held weakly and locked for each call.
 * Events also travel over the store's lists: trigger puts the record in front of the arguments,
 * and the filter made by bind compares it with the bound record before calling back. Ending a
 * binding is itself an event, "unbind", heard by a remover that bind adds for each name.
 */
#include "lib/Record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <typeinfo>

#include "lib/IdKey.h"
#include "lib/Store.h"
#include "lib/StoreOptions.h"

namespace qz {

namespace {

using storeopt::option;
using storeopt::optionsOf;
using storeopt::truthy;

void checkKey(const Json& value, const char* what) {
    if (hasId(value) && !idKey(value)) {
        throw Error(std::string("a record's ") + what + " must be a number or a text, not " + value.type_name());
    }
}

// Where a name was last found in an object, by the address of the name's text (a literal, an
// attribute list's entry): only ever a guess, checked against the member it points at.
struct Place {
    const char* text = nullptr;
    std::size_t size = 0;
    std::size_t index = 0;
};
// One table per thread, so lookups need no lock. Two names that fall on the same entry just
// overwrite each other's guess.
thread_local std::array<Place, 64> places;

// Names are short: compared in line rather than through a call.
bool sameName(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Mixes two shifts of the text's address with its length. Address 0x1000 and length 2 give 512 ^ 8
// ^ 2 = 522, and 522 % 64 is entry 10.
Place& placeOf(std::string_view name) {
    const auto address = reinterpret_cast<std::uintptr_t>(name.data());
    return places[((address >> 3) ^ (address >> 9) ^ name.size()) % places.size()];
}

}  // namespace

const Json* Record::member(const Json& object, std::string_view name) {
    const auto* members = object.get_ptr<const Json::object_t*>();
    if (!members) return nullptr;
    Place& place = placeOf(name);
    // The index may come from another object with fewer members, so it is checked against this
    // one's size before use.
    if (place.text == name.data() && place.size == name.size() && place.index < members->size()) {
        const auto& guess = members->begin()[static_cast<std::ptrdiff_t>(place.index)];
        // The address alone proves nothing: this object may order its members differently, or the
        // memory may hold another text by now. The name itself is compared, and a mismatch falls
        // through to the search.
        if (sameName(guess.first, name)) return &guess.second;
    }
    const auto found = members->find(name);
    if (found == members->end()) return nullptr;
    // Only a hit is remembered; a name that is missing here leaves the earlier guess in place for
    // other objects.
    place = {name.data(), name.size(), static_cast<std::size_t>(found - members->begin())};
    return &found->second;
}

const ClassInfo& Record::classInfo() {
    static const ClassInfo info("Model", &BaseClass::classInfo());
    return info;
}

const ClassInfo& Record::getClass() const {
    if (const auto st = store_.lock()) return st->info();
    return classInfo();
}

RecordPtr Record::self() {
    // Locking the weak pointer gives null for an object no shared_ptr holds, where
    // shared_from_this would throw std::bad_weak_ptr, so the error can say what to do.
    RecordPtr me = weak_from_this().lock();
    if (!me) throw Error("a record must be held by a std::shared_ptr (make it through its store)");
    return me;
}

std::shared_ptr<const Record> Record::self() const {
    std::shared_ptr<const Record> me = weak_from_this().lock();
    if (!me) throw Error("a record must be held by a std::shared_ptr (make it through its store)");
    return me;
}

std::shared_ptr<Store> Record::requireStore() const {
    auto st = store_.lock();
    if (!st) throw Error("the store of this " + std::string(getClass().name()) + " record is gone");
    return st;
}

// The nearest object that holds the name wins, even when its value is null: a view that wrote null
// into a field hides the source's value.
const Json* Record::lookup(std::string_view name) const {
    for (const Record* at = this; at; at = at->source_.get()) {
        if (const Json* value = member(at->own_, name)) return value;
    }
    return nullptr;
}

const Json& Record::field(std::string_view name) const {
    // A shared null, so that a missing field can still be returned by reference.
    static const Json none;
    const Json* value = lookup(name);
    return value ? *value : none;
}

const Json& Record::ownFields() const {
    static const Json none = Json::object();
    return own_.is_null() ? none : own_;
}

bool Record::hasOwn(std::string_view name) const {
    return member(own_, name) != nullptr;
}

void Record::set(const std::string& name, Json value) {
    write(name, std::move(value));
}

// A fresh view has null in own_, which becomes an object here, before the member is looked up.
void Record::write(std::string_view name, Json value) {
    if (own_.is_null()) own_ = Json::object();
    Json* at = const_cast<Json*>(member(own_, name));  // own_ is this object's own, not const
    if (journal_) {
        // Only the first write of a name is noted, since that is the state to return to: a field
        // going 1, 2, 3 within one step keeps 1 in the journal.
        const bool noted =
            std::any_of(journal_->begin(), journal_->end(), [&](const auto& e) { return e.first == name; });
        if (!noted) {
            // The old value is moved out rather than copied, which is fine because the member is
            // assigned its new value just below.
            journal_->emplace_back(std::string(name), at ? std::optional<Json>(std::move(*at)) : std::nullopt);
        }
    }
    if (!at) {
        own_.emplace(std::string(name), std::move(value));
    } else {
        *at = std::move(value);
    }
}

// Restores own_ directly instead of through write, so the undoing is not journaled in turn. A
// field noted without a value did not exist before the step and is erased, not set to null.
void Record::rollBack(Journal& journal) {
    for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry) {
        if (entry->second) {
            own_[entry->first] = std::move(*entry->second);
        } else {
            own_.erase(entry->first);
        }
    }
    journal.clear();
}

// Read through the chain, so a view of a destroyed object counts as destroyed too. A missing field
// reads as null, which does not equal true.
bool Record::destroyed() const {
    return field("destroyed") == true;
}

Json Record::get(std::string_view name, const Json& fallback) const {
    const Json* value = lookup(name);
    return value && truthy(*value) ? *value : fallback;
}

void Record::ctor(const Json& fields) {
    // Null and wrong types are left to construct, which turns the first into an empty object and
    // throws on the others.
    if (!fields.is_object()) {
        construct(fields);
        return;
    }
    // A copy with room for the cid it may be given.
    Json own = Json::object();
    auto& members = own.get_ref<Json::object_t&>();
    members.reserve(fields.size() + 1);
    for (const auto& [name, value] : fields.get_ref<const Json::object_t&>()) {
        members.try_emplace(members.end(), name, value);
    }
    construct(std::move(own));
}

// Works on the local object and assigns own_ last, so a bad key or a missing store throws before
// the record's fields change.
void Record::construct(Json own) {
    if (!own.is_null() && !own.is_object()) {
        throw Error(std::string("a record is made from a JSON object, not ") + own.type_name());
    }
    if (own.is_null()) own = Json::object();
    static const Json none;
    const Json* id = member(own, "id");
    checkKey(id ? *id : none, "id");
    const Json* given = member(own, "cid");
    checkKey(given ? *given : none, "cid");
    if (!given || !hasId(*given)) {
        auto& members = own.get_ref<Json::object_t&>();
        // Growing the members may move them, so the pointers id and given must not be used from
        // here on.
        members.reserve(members.size() + 1);
        // The store is needed only on this path; fields that bring their own cid can be
        // constructed without one.
        own["cid"] = requireStore()->uid("c-");
    }
    own_ = std::move(own);
}

Record& Record::load(const Json& fields) {
    if (fields.is_null()) return *this;
    if (!fields.is_object()) throw Error(std::string("load takes a JSON object, not ") + fields.type_name());
    // Without this check, the loop below would walk own_ while apply may write into it.
    if (&fields == &own_) return *this;  // loading its own fields changes nothing
    // A field of the same name hides the setter, as an own field hides a method.
    auto apply = [this](const std::string& name, const Json& value) {
        if (const Json* at = member(own_, name)) {
            // The types are compared as well because JSON numbers are equal across types: 1 == 1.0
            // holds, yet replacing one by the other is a change worth writing.
            if (at->type() != value.type() || *at != value) write(name, value);  // the same value: nothing to copy
            return;
        }
        // The setter is asked only when no object of the chain holds the name, so a view whose
        // source has the field bypasses it. A setter that returns false leaves the storing to set.
        if (!lookup(name) && setter(name, value)) return;
        set(name, value);
    };
    // With the id in place first, setters and the writes that follow can already read it.
    if (const auto id = fields.find("id"); id != fields.end()) apply("id", *id);
    for (const auto& [name, value] : fields.items()) {
        if (name != "id") apply(name, value);
    }
    loaded(fields);
    return *this;
}

Json Record::attributes() const {
    const auto st = requireStore();
    Json out = Json::object();
    for (const std::string& name : st->attributes()) {
        if (const Json* value = lookup(name)) {
            // A field that is held but null is copied as null; computed is asked only when the
            // lookup finds nothing at all.
            out[name] = *value;
        } else if (auto value = computed(name)) {
            out[name] = std::move(*value);
        }
    }
    if (hasId(id())) out["id"] = id();
    return out;
}

bool Record::eql(const Record* other) const {
    if (!other) return false;
    // Compares which store the weak pointers share, without locking them, so it also works once
    // the store is gone. Two records that never had a store pass this test.
    if (store_.owner_before(other->store_) || other->store_.owner_before(store_)) return false;
    if (typeid(*this) != typeid(*other)) return false;
    // The hasId test keeps two records without a cid from matching on that. Differing cids are not
    // final: c-1 and c-2 are still equal when both have id 5.
    if (hasId(cid()) && sameKey(cid(), other->cid())) return true;
    return hasId(id()) && sameKey(id(), other->id());
}

RecordPtr Record::save(const Json& options) {
    const auto st = requireStore();
    const RecordPtr keep = self();  // a listener may drop the last holder
    const Json opts = optionsOf(options);
    if (truthy(option(opts, "validate"))) {
        // Validation comes before "beforeSave", so a rejected record raises only "error" and the
        // store is not touched.
        if (auto message = validate()) {
            emit("error", std::move(*message));
            return nullptr;
        }
    }
    emit("beforeSave", opts);
    // Looked up after "beforeSave", so an id set by a listener, or a record it stored or removed,
    // decides between update and create.
    RecordPtr held = hasId(id()) ? st->stored(id()) : nullptr;  // none: a new record (isNew)
    RecordPtr result = held ? st->updateStep(*this, opts, std::move(held)) : st->createStep(*this, opts);
    // A view goes back to reading the stored values; what it holds beyond the attributes stays.
    if (!hasOwn("cid") && own_.is_object()) {
        // The missing own cid marks a view. Its written attributes are erased so that later reads
        // reach the source again; own_ must be an object, as erasing from null JSON throws.
        for (const std::string& name : st->attributes()) own_.erase(name);
    }
    emit("save", opts);
    return result;
}

RecordPtr Record::updateAttributes(const Json& fields, const Json& options) {
    // The fields are loaded before validation, so this object keeps them even when save returns
    // null.
    load(fields);
    return save(options);
}

RecordPtr Record::updateAttribute(const std::string& name, Json value, const Json& options) {
    Json fields = Json::object();
    fields[name] = std::move(value);
    return updateAttributes(fields, options);
}

Record& Record::destroy(const Json& options) {
    const auto st = requireStore();
    // Removal or a listener may release the last other holder, and this object is still used
    // afterwards.
    const RecordPtr keep = self();
    const Json opts = optionsOf(options);
    emit("beforeDestroy", opts);
    // Taken out first, so listeners of "destroy" and "change" find the store without the record.
    // The bindings end last, or the record's own listeners would miss both events.
    remove();
    set("destroyed", true);
    emit("destroy", opts);
    emit("change", std::string("destroy"), opts);
    unbind();
    return *this;
}

void Record::remove() {
    requireStore()->removeRecord(*this);
}

RecordPtr Record::clone() {
    return requireStore()->view(self());
}

RecordPtr Record::exists() const {
    if (!hasId(id())) return nullptr;
    return requireStore()->exists(id());
}

bool Record::isNew() const {
    // A record without an id is new without asking the store; one with an id is new while nothing
    // is stored under it.
    return !hasId(id()) || !requireStore()->stored(id());
}

Callback Record::bind(std::string_view names, Callback callback) {
    if (!callback) throw Error("bind: a callback is required");
    const auto st = requireStore();
    // The filter and removers capture this pointer, so a binding keeps the record alive until it
    // is removed.
    const RecordPtr me = self();
    // One filter under all the names: it passes the triggers of this record and calls the callback
    // with the object that bound.
    Callback filter = qz::callback([me, callback](BaseClass&, const Args& args) -> bool {
        if (args.empty()) return true;
        const RecordPtr* record = std::any_cast<RecordPtr>(&args[0]);
        if (!record || !me->eql(*record)) return true;
        // The record in front is dropped, so the callback sees just the arguments given to
        // trigger.
        return (*callback)(*me, Args(args.begin() + 1, args.end()));
    });
    // Routed by the record's keys: a trigger walks only the bindings of the records it may concern.
    st->bindFor(*me, names, filter);
    // One remover per name, on "unbind": it takes the filter off that name, then itself.
    for (const std::string& name : splitNames(names)) {
        // The remover has to name itself to be unbound. Holding itself strongly would form a cycle
        // that never frees it, hence the weak pointer.
        auto holder = std::make_shared<std::weak_ptr<const ListenerFn>>();
        Callback remover = qz::callback([me, name, callback, filter, holder](BaseClass& emitter, const Args& args) {
            if (args.empty()) return;
            const RecordPtr* record = std::any_cast<RecordPtr>(&args[0]);
            if (!record || !me->eql(*record)) return;
            // A missing or empty name matches every name, and a missing or null callback every
            // callback. With "save" and no callback, the binding under "save" goes while one under
            // "destroy" stays.
            if (args.size() > 1) {
                const auto* event = std::any_cast<std::string>(&args[1]);
                if (event && !event->empty() && *event != name) return;
            }
            if (args.size() > 2) {
                const auto* which = std::any_cast<Callback>(&args[2]);
                if (which && *which && *which != callback) return;
            }
            auto& store = static_cast<Store&>(emitter);
            store.unbind(name, filter);
            if (const Callback mine = holder->lock()) store.unbind("unbind", mine);
        });
        *holder = remover;
        st->bindFor(*me, "unbind", remover);
    }
    return callback;
}

Callback Record::one(std::string_view names, Callback callback) {
    if (!callback) throw Error("one: a callback is required");
    auto holder = std::make_shared<std::weak_ptr<const ListenerFn>>();
    Callback wrapper =
        qz::callback([names = std::string(names), callback, holder](BaseClass& emitter, const Args& args) {
            // Unbinds before calling, so a callback that triggers the same event does not run
            // again. All the names go together: the first event heard ends the binding for the
            // others. The emitter is a Record because bind's filter passes the object that bound.
            if (const Callback mine = holder->lock()) static_cast<Record&>(emitter).unbind(names, mine);
            return (*callback)(emitter, args);
        });
    *holder = wrapper;
    return bind(names, wrapper);
}

bool Record::heard(std::string_view name) const {
    return requireStore()->hasList(name);
}

bool Record::trigger(std::string_view name, const Args& args) {
    const auto st = requireStore();
    RecordPtr me = self();
    if (!st->hasList(name)) return false;
    Args all;
    all.reserve(args.size() + 1);
    // Stored as exactly a RecordPtr, the type that the any_cast in bind's listeners asks for;
    // another pointer type would match none of them.
    all.emplace_back(std::move(me));
    all.insert(all.end(), args.begin(), args.end());
    return st->trigger(name, all);
}

void Record::unbindListener(std::string_view names, const Callback& callback) {
    if (store_.expired()) return;
    unbind(names, callback);
}

void Record::unbind() {
    const auto st = requireStore();
    // With neither name nor callback in the arguments, every remover of this record matches.
    if (st->hasList("unbind")) st->trigger("unbind", Args{self()});  // nothing bound: nothing to pack
}

void Record::unbind(std::string_view names, const Callback& callback) {
    const auto st = requireStore();
    const RecordPtr me = self();
    for (const std::string& name : splitNames(names)) st->trigger("unbind", Args{me, name, callback});
}

}  // namespace qz
