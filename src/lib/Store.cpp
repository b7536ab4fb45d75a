#include "lib/Store.h"

#include <algorithm>
#include <unordered_set>

#include "lib/IdKey.h"
#include "lib/StoreOptions.h"
#include "platform/JsonReader.h"

namespace qz {

namespace {

using storeopt::option;
using storeopt::optionsOf;
using storeopt::truthy;

const char* const kNotFound = "model could not find a record for the ID";

// Only `sort` = false skips the re-sort.
bool sortWanted(const Json& options) {
    return option(options, "sort") != false;
}

// Stable-sorts `list`; a list already in order (the usual case after a save that did not touch
// the sort keys) costs one pass.
void stableSort(Store::List& list, const Store::Comparator& goesBefore) {
    auto before = [&](const RecordPtr& a, const RecordPtr& b) { return goesBefore(*a, *b); };
    if (std::is_sorted(list.begin(), list.end(), before)) return;
    std::stable_sort(list.begin(), list.end(), before);
}

std::vector<std::string> withoutRepeats(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
        if (seen.insert(name).second) out.push_back(name);
    }
    return out;
}

std::string keyOf(const Json& id, const char* what) {
    auto key = idKey(id);
    if (!key) throw Error(std::string("a record's ") + what + " must be a number or a text, not " + id.type_name());
    return *key;
}

}  // namespace

std::shared_ptr<Store> Store::made(const std::string& name, const ClassInfo* base, std::shared_ptr<Store> parent) {
    auto st = std::make_shared<Store>(Key{}, name, base, std::move(parent));
    st->weak_ = st;
    return st;
}

Store::Store(Key, const std::string& name, const ClassInfo* base, std::shared_ptr<Store> parent)
    : Events(static_cast<BaseClass&>(*this)), parent_(std::move(parent)) {
    infos_.push_back(std::make_unique<ClassInfo>(name, base));
}

Store::~Store() = default;

std::shared_ptr<Store> Store::setup(const std::string& name, const std::vector<std::string>& attributes,
                                    Factory factory, const std::type_info& recordType) {
    if (!factory) throw Error("setup: a store needs a factory for its records");
    auto st = made(name, &Record::classInfo(), nullptr);
    st->factory_ = std::move(factory);
    st->recordType_ = &recordType;
    st->configure(name, attributes);
    return st;
}

Store& Store::configure(const std::string& name, const std::vector<std::string>& attributes) {
    // Records and derived stores keep referring to the old class object, so it stays alive.
    if (name != info().name()) infos_.push_back(std::make_unique<ClassInfo>(name, info().super()));
    deleteAll();
    if (!attributes.empty()) attributes_ = attributes;
    unbind();
    return *this;
}

RecordPtr Store::stored(const Json& id) const {
    const auto key = idKey(id);
    if (!key) return nullptr;
    const auto found = index_.find(*key);
    return found == index_.end() ? nullptr : found->second;
}

RecordPtr Store::find(const Json& id) const {
    RecordPtr record = stored(id);
    if (!record) throw Error(kNotFound);
    return view(record);
}

RecordPtr Store::exists(const Json& id) const {
    RecordPtr record = stored(id);
    return record ? view(record) : nullptr;
}

RecordPtr Store::first() const {
    return sequence_.empty() ? nullptr : view(sequence_.front());
}

Store::List Store::all() const {
    const auto list = records();
    List out;
    out.reserve(list->size());
    for (const RecordPtr& record : *list) out.push_back(view(record));
    return out;
}

void Store::each(const std::function<void(const RecordPtr&, std::size_t)>& fn) const {
    const auto list = records();  // the walk finishes on this list whatever the callback changes
    for (std::size_t i = 0; i < list->size(); ++i) fn(view((*list)[i]), i + 1);
}

Store::List Store::select(const std::function<bool(const Record&, std::size_t)>& pred) const {
    const auto list = records();
    List out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (pred(*(*list)[i], i + 1)) out.push_back(view((*list)[i]));
    }
    return out;
}

RecordPtr Store::findByAttribute(const std::string& name, const Json& value) const {
    const auto list = records();
    for (const RecordPtr& record : *list) {
        if (record->field(name) == value) return view(record);
    }
    return nullptr;
}

Store::List Store::findAllByAttribute(const std::string& name, const Json& value) const {
    const auto list = records();
    List out;
    for (const RecordPtr& record : *list) {
        if (record->field(name) == value) out.push_back(view(record));
    }
    return out;
}

Store::List Store::refresh(const Json& values, const Json& options) {
    return refreshed(fromJSON(values), options);  // a bad value fails here, before the store changes
}

Store::List Store::refresh(Json&& values, const Json& options) {
    return refreshed(objectsFrom(values, &values), options);
}

Store::List Store::refreshed(const List& objects, const Json& options) {
    const Json opts = optionsOf(options);
    add(objects, truthy(option(opts, "clear")), true);
    List views;
    views.reserve(objects.size());
    for (const RecordPtr& object : objects) views.push_back(view(object));
    emit("refresh", views, opts);
    return views;
}

RecordPtr Store::create(const Json& fields, const Json& options) {
    return make(fields)->save(options);
}

RecordPtr Store::create(Json&& fields, const Json& options) {
    return make(std::move(fields))->save(options);
}

RecordPtr Store::update(const Json& id, const Json& fields, const Json& options) {
    RecordPtr record = find(id);
    record->load(fields);
    return record->save(options);
}

RecordPtr Store::destroy(const Json& id, const Json& options) {
    RecordPtr record = find(id);
    record->destroy(options);
    return record;
}

std::shared_ptr<const Store::List> Store::records() const {
    if (!list_) list_ = std::make_shared<const List>(sequence_.list());
    return list_;
}

void Store::setComparator(Comparator comparator) {
    comparator_ = std::move(comparator);
    ordered_ = sequence_.size() < 2;
}

void Store::deleteAll() {
    sequence_.clear();
    changed();
    index_.clear();
    ordered_ = true;
    shadowed_ = false;
}

void Store::destroyAll(const Json& options) {
    unbind();
    const auto list = records();
    // With every listener gone nobody sees the order of removal and events, so the store is
    // emptied at once and each record then takes its destroy steps (its own removal finds nothing).
    deleteAll();
    for (const RecordPtr& record : *list) record->destroy(options);
}

Store& Store::sort() {
    if (!comparator_ || sequence_.size() < 2) {
        ordered_ = true;
        return *this;
    }
    const Comparator goesBefore = comparator_;
    const auto list = records();
    auto before = [&](const RecordPtr& a, const RecordPtr& b) { return goesBefore(*a, *b); };
    if (!std::is_sorted(list->begin(), list->end(), before)) {
        List sorted = *list;  // a throwing comparator leaves the store as it was
        std::stable_sort(sorted.begin(), sorted.end(), before);
        sequence_.assign(sorted);
        changed();
    }
    ordered_ = true;
    return *this;
}

std::shared_ptr<Store> Store::sub(const std::string& name) {
    auto child = made(name, &info(), weak_.lock());
    child->attributes_ = withoutRepeats(attributes_);
    child->comparator_ = comparator_;
    child->factory_ = factory_;
    child->recordType_ = recordType_;
    child->plainFields_ = plainFields_;
    child->plainCtor_ = plainCtor_;
    child->idCounter_ = idCounter_;
    return child;
}

std::string Store::uid(const std::string& prefix) {
    std::string text;
    do {
        text = prefix + std::to_string(++idCounter_);
    } while (index_.count(text));
    return text;
}

Store::List Store::fromJSON(const Json& value) {
    return objectsFrom(value, nullptr);
}

Store::List Store::objectsFrom(const Json& value, Json* owned) {
    if (value.is_string()) {
        std::string why;
        Json decoded = platform::JsonReader::parse(value.get_ref<const std::string&>(), "fromJSON", &why);
        if (decoded.is_discarded()) throw Error(why);
        if (decoded.is_string()) throw Error("fromJSON: expected a list or a record, got a text");
        return objectsFrom(decoded, &decoded);
    }
    List out;
    if (value.is_null()) return out;
    if (value.is_array()) {
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            const Json& fields = value[i];
            if (!fields.is_object()) {
                throw Error(std::string("fromJSON: each record must be a JSON object, not ") + fields.type_name());
            }
            out.push_back(owned ? make(std::move((*owned)[i])) : make(fields));
        }
        return out;
    }
    if (value.is_object()) {
        if (!value.empty()) out.push_back(owned ? make(std::move(*owned)) : make(value));
        return out;
    }
    throw Error(std::string("fromJSON: expected a list or a record, got ") + value.type_name());
}

RecordPtr Store::blank() const {
    RecordPtr record = factory_();
    if (!record) throw Error("the record factory of " + className() + " made nothing");
    record->store_ = weak_;
    return record;
}

RecordPtr Store::make(const Json& fields) {
    RecordPtr record = blank();
    record->ctor(fields);
    return record;
}

RecordPtr Store::make(Json&& fields) {
    RecordPtr record = blank();
    if (plainCtor_) {
        record->construct(std::move(fields));
    } else {
        record->ctor(fields);  // the class builds its own fields from them
    }
    return record;
}

RecordPtr Store::view(const RecordPtr& source) const {
    if (!source) throw Error("a view needs a source");
    RecordPtr record = blank();
    record->source_ = source;
    return record;
}

void Store::add(const List& objects, bool clear, bool sort) {
    // The index changes are worked out aside (null: the key goes) and the list is built before
    // anything is committed, so a bad id or a throwing comparator leaves the store as it was.
    std::unordered_map<std::string, RecordPtr> staged;
    staged.reserve(2 * objects.size());
    std::unordered_set<const Record*> removed;
    bool shadows = false;  // a key taken from a record that stays
    auto current = [&](const std::string& key) -> RecordPtr {
        if (const auto found = staged.find(key); found != staged.end()) return found->second;
        if (clear) return nullptr;
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : found->second;
    };
    auto dropKeys = [&](const RecordPtr& record) {
        for (const Json* id : {&record->id(), &record->cid()}) {
            if (auto key = idKey(*id); key && current(*key) == record) staged[*key] = nullptr;
        }
    };
    // One hash of the key: what it leads to now, and it then leads to the object.
    auto stage = [&](std::string key, const RecordPtr& object) {
        auto [entry, made] = staged.try_emplace(std::move(key));
        if (made && !clear) {
            if (const auto found = index_.find(entry->first); found != index_.end()) entry->second = found->second;
        }
        if (entry->second && entry->second != object && !removed.count(entry->second.get())) shadows = true;
        entry->second = object;
    };
    for (const RecordPtr& object : objects) {
        std::string idText;
        if (hasId(object->id())) {
            idText = keyOf(object->id(), "id");
            if (RecordPtr old = current(idText)) {
                removed.insert(old.get());
                dropKeys(old);
            }
        } else {
            object->set("id", object->cid());
            idText = keyOf(object->id(), "id");
        }
        std::string cidText = keyOf(object->cid(), "cid");
        stage(std::move(idText), object);
        stage(std::move(cidText), object);
    }
    auto kept = [&](const RecordPtr& record) { return removed.empty() || !removed.count(record.get()); };
    auto keepFresh = [&](List& into) {
        for (const RecordPtr& object : objects) {
            if (kept(object)) into.push_back(object);
        }
    };

    if (sort && comparator_ && (clear || !ordered_ || sequence_.empty())) {
        // The whole list, sorted as one.
        List next;
        if (!clear) {
            const auto list = records();
            next.reserve(list->size() + objects.size());
            for (const RecordPtr& record : *list) {
                if (kept(record)) next.push_back(record);
            }
        } else {
            next.reserve(objects.size());
        }
        keepFresh(next);
        stableSort(next, comparator_);
        sequence_.assign(next);
        ordered_ = true;
    } else if (sort && comparator_) {
        // Into a sorted list: the new records sorted among themselves, each then goes after every
        // stored record it does not go before (where a stable sort of the list with the new records
        // at its end puts it). Only the comparisons may throw, and they all come first.
        const Comparator goesBefore = comparator_;
        List fresh;
        fresh.reserve(objects.size());
        keepFresh(fresh);
        stableSort(fresh, goesBefore);
        std::vector<RecordPtr> anchors;  // the stored record each new one goes before, or null
        anchors.reserve(fresh.size());
        for (const RecordPtr& object : fresh) {
            anchors.push_back(sequence_.partitionPoint([&](const Record& r) { return !goesBefore(*object, r); }));
        }
        for (std::size_t i = 0; i < fresh.size(); ++i) sequence_.insert(anchors[i].get(), fresh[i]);
        for (const Record* record : removed) sequence_.erase(*record);
    } else {
        if (clear) sequence_.clear();
        for (const Record* record : removed) sequence_.erase(*record);
        bool added = false;
        for (const RecordPtr& object : objects) {
            if (!kept(object)) continue;
            sequence_.insert(nullptr, object);
            added = true;
        }
        if (comparator_ && added) ordered_ = false;
    }
    changed();
    shadowed_ = (shadowed_ && !clear) || shadows;
    if (clear) {
        // The staged keys are the whole index: take them as they are (the old index goes with them).
        for (auto entry = staged.begin(); entry != staged.end();) {
            entry = entry->second ? std::next(entry) : staged.erase(entry);
        }
        index_.swap(staged);
        return;
    }
    for (auto& [key, record] : staged) {
        if (record) {
            index_[key] = std::move(record);
        } else {
            index_.erase(key);
        }
    }
}

RecordPtr Store::firstEql(const Record& object) const {
    if (shadowed_) {
        const auto list = records();
        const auto found =
            std::find_if(list->begin(), list->end(), [&](const RecordPtr& r) { return object.eql(r.get()); });
        return found == list->end() ? nullptr : *found;
    }
    // Every stored record is indexed under its own id and cid, so a record that eql the object is
    // one of the two the object's keys lead to: for a stored record, or a view that reads both
    // through to one, that record itself.
    const Record* root = &object;
    while (root->source_ && !root->hasOwn("cid") && !root->hasOwn("id")) root = root->source_.get();
    if (const RecordPtr& held = sequence_.find(*root); held && object.eql(held.get())) return held;
    RecordPtr best;
    for (const Json* id : {&object.cid(), &object.id()}) {
        const RecordPtr candidate = stored(*id);
        if (!candidate || candidate == best || !object.eql(candidate.get())) continue;
        if (!best || sequence_.before(*candidate, *best)) best = candidate;
    }
    return best;
}

void Store::removeRecord(const Record& object) {
    if (sequence_.empty()) return;  // destroyAll empties the store before each record's destroy
    const RecordPtr gone = firstEql(object);
    if (!gone) return;
    sequence_.erase(*gone);
    changed();
    // The keys of the record that left: a view that wrote its own id must not take another
    // record's key with it.
    for (const Json* id : {&gone->id(), &gone->cid()}) {
        const auto key = idKey(*id);
        if (!key) continue;
        const auto entry = index_.find(*key);
        if (entry != index_.end() && entry->second == gone) index_.erase(entry);
    }
}

void Store::place(const RecordPtr& record) {
    if (!comparator_) return;
    if (!ordered_) {
        sort();
        return;
    }
    const Comparator goesBefore = comparator_;
    const RecordPtr previous = sequence_.previous(*record);
    const RecordPtr next = sequence_.next(*record);
    // Still between its neighbours: nothing moves (the usual save).
    const bool right = next && goesBefore(*next, *record);
    if (!right && !(previous && goesBefore(*record, *previous))) return;
    // A stable sort puts it among the records it ties with, on the side where it stood: first
    // among them when it moves right, last when it moves left.
    sequence_.erase(*record);
    RecordPtr anchor;
    try {
        anchor = right ? sequence_.partitionPoint([&](const Record& r) { return goesBefore(r, *record); })
                       : sequence_.partitionPoint([&](const Record& r) { return !goesBefore(*record, r); });
    } catch (...) {
        sequence_.insert(next.get(), record);
        throw;
    }
    sequence_.insert(anchor.get(), record);
    changed();
}

Store::Routes Store::routesOfRecord(const Record& record) {
    Routes routes;
    // Marked, so that an empty id text is a key too.
    if (auto key = idKey(record.cid())) routes[0] = "=" + *key;
    if (auto key = idKey(record.id())) routes[1] = "=" + *key;
    return routes;
}

Store::Routes Store::routesOf(const Args& args) const {
    if (args.empty()) return {};
    const RecordPtr* record = std::any_cast<RecordPtr>(&args[0]);
    return record && *record ? routesOfRecord(**record) : Routes{};
}

Callback Store::bindFor(const Record& binder, std::string_view names, Callback callback) {
    return bindRouted(names, std::move(callback), routesOfRecord(binder));
}

RecordPtr Store::createStep(Record& object, const Json& options) {
    object.emit("beforeCreate", options);
    if (!hasId(object.id())) object.set("id", object.cid());
    Json fields = object.attributes();
    fields["cid"] = object.cid();
    const RecordPtr record = make(std::move(fields));
    add({record}, false, sortWanted(options));
    RecordPtr shown = view(record);
    shown->emit("create", options);
    shown->emit("change", std::string("create"), options);
    return shown;
}

void Store::loadPlain(Record& record, const Record& object, const std::vector<std::string>& attributes) {
    auto take = [&](const std::string& name) {
        const Record* holder = nullptr;
        const Json* value = nullptr;
        for (const Record* at = &object; at && !holder; at = at->source_.get()) {
            if ((value = Record::member(at->own_, name))) holder = at;
        }
        // Missing (no computed attribute in a plain class): attributes() leaves it out. Read from
        // the record itself: loading it changes nothing.
        if (!value || holder == &record) return;
        if (const Json* at = Record::member(record.own_, name); at && at->type() == value->type() && *at == *value) {
            return;
        }
        record.write(name, *value);
    };
    bool idDeclared = false;
    for (const std::string& name : attributes) {
        idDeclared = idDeclared || name == "id";
        take(name);
    }
    if (!idDeclared && hasId(object.id())) take("id");
}

RecordPtr Store::updateStep(Record& object, const Json& options, RecordPtr found) {
    // A listener may change the store or the object's id: then the record is looked up again.
    const bool heard = object.heard("beforeUpdate");
    object.emit("beforeUpdate", options);
    const RecordPtr record = heard || !found ? stored(object.id()) : std::move(found);
    if (!record) throw Error(kNotFound);
    // A throwing setter, load hook or comparator leaves the store as it was. The load hook may
    // write any field: every write of the step is journalled (the old value moved aside) and
    // rolled back.
    Record::Journal journal;
    Record::Journal* const outer = record->journal_;
    record->journal_ = &journal;
    try {
        if (plainFields_) {
            loadPlain(*record, object, attributes_);
        } else {
            record->load(object.attributes());
        }
        if (sortWanted(options)) {
            place(record);
        } else if (comparator_) {
            ordered_ = false;
        }
    } catch (...) {
        record->journal_ = outer;
        record->rollBack(journal);
        throw;
    }
    record->journal_ = outer;
    if (outer) {
        // A step inside another step's load (a hook that saves): the outer one undoes this one too.
        for (auto& entry : journal) {
            const bool noted =
                std::any_of(outer->begin(), outer->end(), [&](const auto& e) { return e.first == entry.first; });
            if (!noted) outer->push_back(entry);
        }
    }
    // The index holds the keys the record had; a load that changed them leaves it to the list.
    static const Json none;
    for (const auto& [name, old] : journal) {
        if (name != "id" && name != "cid") continue;
        const Json& was = old ? *old : none;
        const Json& now = record->field(name);
        if (was != now && !sameKey(was, now) && (hasId(was) || hasId(now))) shadowed_ = true;
    }
    RecordPtr shown = view(record);
    shown->emit("update", options);
    shown->emit("change", std::string("update"), options);
    return shown;
}

}  // namespace qz
