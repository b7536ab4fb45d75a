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
    return records_->empty() ? nullptr : view(records_->front());
}

Store::List Store::all() const {
    const auto list = records_;
    List out;
    out.reserve(list->size());
    for (const RecordPtr& record : *list) out.push_back(view(record));
    return out;
}

void Store::each(const std::function<void(const RecordPtr&, std::size_t)>& fn) const {
    const auto list = records_;  // the walk finishes on this list whatever the callback changes
    for (std::size_t i = 0; i < list->size(); ++i) fn(view((*list)[i]), i + 1);
}

Store::List Store::select(const std::function<bool(const Record&, std::size_t)>& pred) const {
    const auto list = records_;
    List out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (pred(*(*list)[i], i + 1)) out.push_back(view((*list)[i]));
    }
    return out;
}

RecordPtr Store::findByAttribute(const std::string& name, const Json& value) const {
    const auto list = records_;
    for (const RecordPtr& record : *list) {
        if (record->field(name) == value) return view(record);
    }
    return nullptr;
}

Store::List Store::findAllByAttribute(const std::string& name, const Json& value) const {
    const auto list = records_;
    List out;
    for (const RecordPtr& record : *list) {
        if (record->field(name) == value) out.push_back(view(record));
    }
    return out;
}

Store::List Store::refresh(const Json& values, const Json& options) {
    const Json opts = optionsOf(options);
    const List objects = fromJSON(values);  // a bad value fails here, before the store changes
    add(objects, truthy(option(opts, "clear")), true);
    List views;
    views.reserve(objects.size());
    for (const RecordPtr& object : objects) views.push_back(view(object));
    trigger("refresh", Args{views, opts});
    return views;
}

RecordPtr Store::create(const Json& fields, const Json& options) {
    return make(fields)->save(options);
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

void Store::deleteAll() {
    records_ = std::make_shared<List>();
    index_.clear();
}

void Store::destroyAll(const Json& options) {
    unbind();
    const auto list = records_;
    // With every listener gone nobody sees the order of removal and events, so the store is
    // emptied at once and each record then takes its destroy steps (its own removal finds nothing).
    deleteAll();
    for (const RecordPtr& record : *list) record->destroy(options);
}

Store& Store::sort() {
    if (!comparator_ || records_->size() < 2) return *this;
    const Comparator goesBefore = comparator_;
    const auto list = records_;
    auto before = [&](const RecordPtr& a, const RecordPtr& b) { return goesBefore(*a, *b); };
    if (std::is_sorted(list->begin(), list->end(), before)) return *this;
    List sorted = *list;  // a throwing comparator leaves the store as it was
    std::stable_sort(sorted.begin(), sorted.end(), before);
    records_ = std::make_shared<List>(std::move(sorted));
    return *this;
}

std::shared_ptr<Store> Store::sub(const std::string& name) {
    auto child = made(name, &info(), weak_.lock());
    child->attributes_ = withoutRepeats(attributes_);
    child->comparator_ = comparator_;
    child->factory_ = factory_;
    child->recordType_ = recordType_;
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
    if (value.is_string()) {
        std::string why;
        const Json decoded = platform::JsonReader::parse(value.get_ref<const std::string&>(), "fromJSON", &why);
        if (decoded.is_discarded()) throw Error(why);
        if (decoded.is_string()) throw Error("fromJSON: expected a list or a record, got a text");
        return fromJSON(decoded);
    }
    List out;
    if (value.is_null()) return out;
    if (value.is_array()) {
        out.reserve(value.size());
        for (const Json& fields : value) {
            if (!fields.is_object()) {
                throw Error(std::string("fromJSON: each record must be a JSON object, not ") + fields.type_name());
            }
            out.push_back(make(fields));
        }
        return out;
    }
    if (value.is_object()) {
        if (!value.empty()) out.push_back(make(value));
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

RecordPtr Store::view(const RecordPtr& source) const {
    if (!source) throw Error("a view needs a source");
    RecordPtr record = blank();
    record->source_ = source;
    return record;
}

Store::List& Store::mutableRecords() {
    if (records_.use_count() > 1) records_ = std::make_shared<List>(*records_);
    return *records_;
}

void Store::add(const List& objects, bool clear, bool sort) {
    // The index changes are worked out aside (null: the key goes) and the list is built before
    // anything is committed, so a bad id or a throwing comparator leaves the store as it was.
    std::unordered_map<std::string, RecordPtr> staged;
    std::unordered_set<const Record*> removed;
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
    for (const RecordPtr& object : objects) {
        if (hasId(object->id())) {
            if (RecordPtr old = current(keyOf(object->id(), "id"))) {
                removed.insert(old.get());
                dropKeys(old);
            }
        } else {
            object->set("id", object->cid());
        }
        const std::string idText = keyOf(object->id(), "id");
        const std::string cidText = keyOf(object->cid(), "cid");
        staged[idText] = object;
        staged[cidText] = object;
    }
    auto kept = [&](const RecordPtr& record) { return removed.empty() || !removed.count(record.get()); };

    if (sort && comparator_) {
        List next;
        if (!clear) {
            next.reserve(records_->size() + objects.size());
            for (const RecordPtr& record : *records_) {
                if (kept(record)) next.push_back(record);
            }
        }
        for (const RecordPtr& object : objects) {
            if (kept(object)) next.push_back(object);
        }
        stableSort(next, Comparator(comparator_));
        records_ = std::make_shared<List>(std::move(next));
    } else {
        if (clear) records_ = std::make_shared<List>();
        List& list = mutableRecords();
        if (!removed.empty()) std::erase_if(list, [&](const RecordPtr& record) { return !kept(record); });
        for (const RecordPtr& object : objects) {
            if (kept(object)) list.push_back(object);
        }
    }
    if (clear) index_.clear();
    for (auto& [key, record] : staged) {
        if (record) {
            index_[key] = std::move(record);
        } else {
            index_.erase(key);
        }
    }
}

void Store::removeRecord(const Record& object) {
    const auto& list = *records_;
    const auto found = std::find_if(list.begin(), list.end(), [&](const RecordPtr& r) { return object.eql(r.get()); });
    if (found == list.end()) return;
    const RecordPtr gone = *found;
    const auto at = found - list.begin();
    List& mine = mutableRecords();
    mine.erase(mine.begin() + at);
    // The keys of the record that left: a view that wrote its own id must not take another
    // record's key with it.
    for (const Json* id : {&gone->id(), &gone->cid()}) {
        const auto key = idKey(*id);
        if (!key) continue;
        const auto entry = index_.find(*key);
        if (entry != index_.end() && entry->second == gone) index_.erase(entry);
    }
}

RecordPtr Store::createStep(Record& object, const Json& options) {
    object.emit("beforeCreate", options);
    if (!hasId(object.id())) object.set("id", object.cid());
    Json fields = object.attributes();
    fields["cid"] = object.cid();
    const RecordPtr record = make(fields);
    add({record}, false, sortWanted(options));
    RecordPtr shown = view(record);
    shown->emit("create", options);
    shown->emit("change", std::string("create"), options);
    return shown;
}

RecordPtr Store::updateStep(Record& object, const Json& options) {
    object.emit("beforeUpdate", options);
    const RecordPtr record = stored(object.id());
    if (!record) throw Error(kNotFound);
    const Json attributes = object.attributes();
    Json before = record->own_;  // a throwing setter or comparator leaves the store as it was
    try {
        record->load(attributes);
        if (sortWanted(options)) sort();
    } catch (...) {
        record->own_ = std::move(before);
        throw;
    }
    RecordPtr shown = view(record);
    shown->emit("update", options);
    shown->emit("change", std::string("update"), options);
    return shown;
}

}  // namespace qz
