#include "lib/Events.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace qz {

namespace {

// Each name of a blank-separated list, without making a list of them.
template <class F>
void forEachName(std::string_view names, F&& fn) {
    std::size_t start = 0;
    while (start < names.size()) {
        const std::size_t end = std::min(names.find(' ', start), names.size());
        if (end > start) fn(names.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

std::vector<std::string> splitNames(std::string_view names) {
    std::vector<std::string> out;
    forEachName(names, [&](std::string_view name) { out.emplace_back(name); });
    return out;
}

// One event's bindings, in the order they were bound. Instead of copying the list on each unbind,
// a binding keeps the clock values of its bind and its unbind, and the list the clock value of its
// last copy (`start`): a dispatch that began at `start` = t0 walks the bindings not unbound by t0,
// and stops at the first one bound after the list it walks was replaced (the first cut after t0).
// Unbound bindings stay until no dispatch walks the list and they outnumber the live ones.
//
// Plain bindings form one chain, routed ones a chain per route key and place, so that a trigger
// walks only the chains it may reach, merged back into bind order.
struct Events::List {
    static constexpr std::uint64_t kLive = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    struct Binding {
        Callback callback;
        std::uint64_t bound = 0;
        std::uint64_t removed = kLive;
        std::uint32_t previousSame = kNone;      // the live binding of the same callback before this one
        std::uint32_t next[2] = {kNone, kNone};  // the next binding in this binding's chains
        bool routed = false;
        Routes routes;  // last: a dispatch reads them for routed bindings only
    };
    struct Chain {
        std::uint32_t head = kNone;
        std::uint32_t tail = kNone;
    };

    // A short list finds a callback's last live binding by a scan from its end; a longer one
    // keeps them in `last` (and their chain in previousSame).
    static constexpr std::size_t kIndexFrom = 16;

    std::vector<Binding> bindings;
    Chain plain;
    std::unordered_map<std::string, Chain> routed[2];
    std::unordered_map<const ListenerFn*, std::uint32_t> last;  // each callback's last live binding
    bool indexed = false;
    std::vector<std::uint64_t> cuts;  // copies made while a dispatch walked
    std::uint64_t clock = 0;
    std::uint64_t start = 0;
    std::size_t live = 0;
    int walking = 0;

    bool hasRoutes() const { return !routed[0].empty() || !routed[1].empty(); }

    void link(Chain& chain, std::uint32_t at, int place) {
        if (chain.tail == kNone) {
            chain.head = at;
        } else {
            bindings[chain.tail].next[place] = at;
        }
        chain.tail = at;
    }

    void add(Callback callback, const Routes& routes, std::uint64_t bound) {
        const auto at = static_cast<std::uint32_t>(bindings.size());
        Binding& binding = bindings.emplace_back();
        binding.callback = std::move(callback);
        binding.routes = routes;
        binding.routed = !routes[0].empty() || !routes[1].empty();
        binding.bound = bound;
        if (indexed) {
            remember(at);
        } else if (bindings.size() >= kIndexFrom) {
            indexed = true;
            for (std::uint32_t i = 0; i <= at; ++i) {
                if (bindings[i].removed == kLive) remember(i);
            }
        }
        if (routes[0].empty() && routes[1].empty()) {
            // `next` of a plain binding: its place 0 only.
            link(plain, at, 0);
        } else {
            for (int place = 0; place < 2; ++place) {
                if (!routes[place].empty()) link(routed[place][routes[place]], at, place);
            }
        }
        ++live;
    }

    // Binding `at` (live) is its callback's last one.
    void remember(std::uint32_t at) {
        Binding& binding = bindings[at];
        binding.previousSame = kNone;
        const auto [same, fresh] = last.try_emplace(binding.callback.get(), at);
        if (!fresh) {
            binding.previousSame = same->second;
            same->second = at;
        }
    }

    void bind(Callback callback, const Routes& routes) { add(std::move(callback), routes, ++clock); }

    // The callback's last live binding, taken off the index; kNone when it has none.
    std::uint32_t takeLast(const ListenerFn* callback) {
        if (!indexed) {
            for (auto at = static_cast<std::uint32_t>(bindings.size()); at-- > 0;) {
                if (bindings[at].removed == kLive && bindings[at].callback.get() == callback) return at;
            }
            return kNone;
        }
        const auto found = last.find(callback);
        if (found == last.end()) return kNone;
        const std::uint32_t at = found->second;
        if (bindings[at].previousSame == kNone) {
            last.erase(found);
        } else {
            found->second = bindings[at].previousSame;
        }
        return at;
    }

    // Takes the last live binding of the callback out; false when it has none.
    bool unbindLast(const ListenerFn* callback) {
        const std::uint32_t at = takeLast(callback);
        if (at == kNone) return false;
        Binding& binding = bindings[at];
        binding.removed = start = ++clock;
        if (walking) cuts.push_back(start);
        --live;
        compactIfWorth();
        return true;
    }

    void compactIfWorth() {
        const std::size_t dead = bindings.size() - live;
        if (walking || dead < 32 || dead < live) return;
        std::vector<Binding> old;
        old.swap(bindings);
        bindings.reserve(live);
        plain = {};
        routed[0].clear();
        routed[1].clear();
        last.clear();
        indexed = false;
        cuts.clear();
        live = 0;
        for (Binding& binding : old) {
            if (binding.removed == kLive) add(std::move(binding.callback), binding.routes, binding.bound);
        }
    }
};

std::size_t Events::State::slot(std::string_view name) const {
    if (!index.empty()) {
        const auto found = index.find(std::string(name));
        return found == index.end() ? lists.size() : found->second;
    }
    std::size_t at = 0;
    while (at < lists.size() && lists[at].first != name) ++at;
    return at;
}

const std::shared_ptr<Events::List>* Events::State::find(std::string_view name) const {
    const std::size_t at = slot(name);
    return at == lists.size() ? nullptr : &lists[at].second;
}

std::shared_ptr<Events::List>& Events::State::at(std::string_view name) {
    if (const std::size_t at = slot(name); at != lists.size()) return lists[at].second;
    lists.emplace_back(std::string(name), nullptr);
    if (!index.empty()) {
        index.emplace(lists.back().first, lists.size() - 1);
    } else if (lists.size() > kIndexFrom) {
        for (std::size_t i = 0; i < lists.size(); ++i) index.emplace(lists[i].first, i);
    }
    return lists.back().second;
}

void Events::State::erase(std::string_view name) {
    const std::size_t at = slot(name);
    if (at == lists.size()) return;
    // Freed last: a callback's destructor may reach this object again.
    const std::shared_ptr<List> gone = std::move(lists[at].second);
    if (!index.empty()) index.erase(lists[at].first);
    if (at + 1 != lists.size()) {
        lists[at] = std::move(lists.back());
        if (!index.empty()) index[lists[at].first] = at;
    }
    lists.pop_back();
    if (lists.size() <= kIndexFrom) index.clear();
}

void Events::State::clear() {
    const auto gone = std::move(lists);  // freed last, as in erase
    lists.clear();
    index.clear();
}

Events::Events(BaseClass& self) : self_(self), state_(std::make_shared<State>()) {}

Events::~Events() {
    // Nothing may call back into a dead listener, nor dispatch on for a dead emitter.
    stopListening();
    state_->alive = false;
    life_.reset();
}

Callback Events::bindTo(std::string_view names, Callback callback, const Routes& routes) {
    if (!callback) throw Error("bind: a callback is required");
    forEachName(names, [&](std::string_view name) {
        auto& list = state_->at(name);
        if (!list) list = std::make_shared<List>();
        list->bind(callback, routes);
    });
    return callback;
}

Callback Events::bind(std::string_view names, Callback callback) {
    return bindTo(names, std::move(callback), Routes{});
}

Callback Events::bindRouted(std::string_view names, Callback callback, const Routes& routes) {
    return bindTo(names, std::move(callback), routes);
}

bool Events::hasList(std::string_view name) const {
    const auto* list = state_->find(name);
    return list && *list;
}

bool Events::hasListener(std::string_view name) const {
    const auto* list = state_->find(name);
    return list && *list && (*list)->live > 0;
}

Callback Events::one(std::string_view names, Callback callback) {
    if (!callback) throw Error("one: a callback is required");
    auto self = std::make_shared<std::weak_ptr<const ListenerFn>>();
    Callback wrapper = std::make_shared<const ListenerFn>(
        [this, names = std::string(names), callback, self](BaseClass& emitter, const Args& args) {
            if (const Callback me = self->lock()) unbind(names, me);
            return (*callback)(emitter, args);
        });
    *self = wrapper;
    return bind(names, wrapper);
}

bool Events::trigger(std::string_view name, const Args& args) {
    const std::shared_ptr<State> state = state_;  // kept while the dispatch runs
    const auto* found = state->find(name);
    if (!found || !*found) return false;
    const std::shared_ptr<List> list = *found;
    using Chain = List::Chain;
    constexpr std::uint32_t kNone = List::kNone;

    ++list->walking;
    struct Done {
        List& list;
        ~Done() {
            --list.walking;
            list.compactIfWorth();
        }
    } done{*list};

    const std::uint64_t t0 = list->start;
    std::uint64_t t1 = List::kLive;  // when the list this dispatch walks was replaced
    auto replacedAt = [&] {
        if (t1 == List::kLive && list->start != t0) t1 = *std::upper_bound(list->cuts.begin(), list->cuts.end(), t0);
        return t1;
    };

    if (!list->hasRoutes()) {
        // Plain bindings only (so far): the list in order. A routed one bound meanwhile is called
        // when the trigger reaches it, as the chains would.
        std::optional<Routes> reached;
        for (std::size_t at = 0; at < list->bindings.size(); ++at) {
            if (!state->alive) break;
            const List::Binding& binding = list->bindings[at];
            if (binding.bound > replacedAt()) break;
            if (binding.removed <= t0) continue;
            if (binding.routed) {
                if (!reached) reached = routesOf(args);
                const bool hit = (!binding.routes[0].empty() && binding.routes[0] == (*reached)[0]) ||
                                 (!binding.routes[1].empty() && binding.routes[1] == (*reached)[1]);
                if (!hit) continue;
            }
            const Callback listener = binding.callback;
            if (!(*listener)(self_, args)) return false;
        }
        return true;
    }

    // The chains this trigger walks: the plain one and, for a routed trigger, one per route key.
    // A chain that is missing may appear when a listener binds; it is looked for again then.
    struct Cursor {
        const Chain* chain = nullptr;
        int place = 0;
        const std::string* key = nullptr;
        std::uint32_t visited = kNone;
    };
    Cursor cursors[3];
    int count = 1;
    cursors[0].chain = &list->plain;
    Routes routes;
    if (list->hasRoutes()) {
        routes = routesOf(args);
        for (int place = 0; place < 2; ++place) {
            if (routes[place].empty()) continue;
            Cursor& cursor = cursors[count++];
            cursor.place = place;
            cursor.key = &routes[place];
        }
    }
    std::size_t looked = 0;  // the bindings there were when missing chains were last looked for
    auto nextOf = [&](Cursor& cursor) -> std::uint32_t {
        if (cursor.visited != kNone) return list->bindings[cursor.visited].next[cursor.place];
        if (!cursor.chain && cursor.key && looked != list->bindings.size()) {
            const auto& chains = list->routed[cursor.place];
            const auto at = chains.find(*cursor.key);
            if (at != chains.end()) cursor.chain = &at->second;
        }
        return cursor.chain ? cursor.chain->head : kNone;
    };

    for (;;) {
        if (!state->alive) break;  // a listener destroyed the emitter
        std::uint32_t at = kNone;
        for (int i = 0; i < count; ++i) at = std::min(at, nextOf(cursors[i]));
        looked = list->bindings.size();
        if (at == kNone) break;
        for (int i = 0; i < count; ++i) {
            if (nextOf(cursors[i]) == at) cursors[i].visited = at;
        }
        const List::Binding& binding = list->bindings[at];
        if (binding.bound > replacedAt()) break;  // bound to the copy that replaced this list
        if (binding.removed <= t0) continue;
        const Callback listener = binding.callback;
        if (!(*listener)(self_, args)) return false;
    }
    return true;
}

Events& Events::unbind() {
    state_->clear();
    return *this;
}

Events& Events::unbind(std::string_view names) {
    forEachName(names, [&](std::string_view name) { state_->erase(name); });
    return *this;
}

Events& Events::unbind(std::string_view names, const Callback& callback) {
    if (!callback) return unbind(names);
    forEachName(names, [&](std::string_view name) {
        const auto* found = state_->find(name);
        if (!found || !*found) return;
        const std::shared_ptr<List> list = *found;  // a dropped callback's destructor may unbind too
        list->unbindLast(callback.get());
    });
    return *this;
}

void Events::Entries::add(Entry entry) {
    const EventSource* obj = entry.obj;
    order.push_back(std::move(entry));
    const auto at = std::prev(order.end());
    const auto [group, fresh] = byObj.try_emplace(obj, Group{at, {}});
    if (!fresh) group->second.more.push_back(at);
}

void Events::Entries::erase(Iterator entry) {
    const auto found = byObj.find(entry->obj);
    if (found != byObj.end()) {
        Group& group = found->second;
        if (group.first != entry) {
            std::erase(group.more, entry);
        } else if (group.more.empty()) {
            byObj.erase(found);
        } else {
            group.first = group.more.front();
            group.more.erase(group.more.begin());
        }
    }
    order.erase(entry);
}

const Events::Entries::Group* Events::Entries::of(const EventSource* obj) const {
    const auto found = byObj.find(obj);
    return found == byObj.end() ? nullptr : &found->second;
}

std::list<Events::Entry> Events::Entries::take(const EventSource* obj) {
    std::list<Entry> out;
    const auto found = byObj.find(obj);
    if (found == byObj.end()) return out;
    const Group mine = std::move(found->second);
    byObj.erase(found);
    for (std::size_t i = 0; i < mine.size(); ++i) out.splice(out.end(), order, mine[i]);
    return out;
}

std::list<Events::Entry> Events::Entries::takeAll() {
    std::list<Entry> out;
    out.swap(order);
    byObj.clear();
    return out;
}

Events& Events::listenTo(EventSource& other, std::string_view names, Callback callback) {
    if (!callback) throw Error("listenTo: a callback is required");
    other.bindListener(names, callback);
    listeningTo_.add({&other, other.liveness(), std::string(names), std::move(callback), nullptr});
    return *this;
}

Events& Events::listenToOnce(EventSource& other, std::string_view names, Callback callback) {
    if (!callback) throw Error("listenToOnce: a callback is required");
    auto self = std::make_shared<std::weak_ptr<const ListenerFn>>();
    std::weak_ptr<State> mine = state_;
    Callback handler = std::make_shared<const ListenerFn>(
        [this, mine, other = &other, names = std::string(names), callback, self](BaseClass& emitter, const Args& args) {
            if (const auto alive = mine.lock(); alive && alive->alive) {
                if (const auto* entries = listeningToOnce_.of(other)) {
                    for (std::size_t i = 0; i < entries->size(); ++i) {
                        const Entries::Iterator entry = (*entries)[i];
                        if (entry->ev == names && entry->callback == callback) {
                            listeningToOnce_.erase(entry);
                            break;
                        }
                    }
                }
            }
            const bool result = (*callback)(emitter, args);
            if (const Callback me = self->lock()) other->unbindListener(names, me);
            return result;
        });
    *self = handler;
    other.bindListener(names, handler);
    listeningToOnce_.add({&other, other.liveness(), std::string(names), std::move(callback), handler});
    return *this;
}

void Events::unbindEntry(const Entry& entry, std::string_view names) {
    if (entry.objLife.expired()) return;  // the other object is gone, and its lists with it
    entry.obj->unbindListener(names, entry.handler ? entry.handler : entry.callback);
}

void Events::stopListening() {
    // Taken out first: an unbind may run code that listens again.
    const auto to = listeningTo_.takeAll();
    const auto once = listeningToOnce_.takeAll();
    for (const Entry& entry : to) unbindEntry(entry, entry.ev);
    for (const Entry& entry : once) unbindEntry(entry, entry.ev);
}

void Events::stopListening(const EventSource& other) {
    for (auto* list : {&listeningTo_, &listeningToOnce_}) {
        for (const Entry& entry : list->take(&other)) unbindEntry(entry, entry.ev);
    }
}

void Events::stopListening(const EventSource& other, std::string_view names) {
    for (const std::string& name : splitNames(names)) {
        for (auto* list : {&listeningTo_, &listeningToOnce_}) {
            const auto* entries = list->of(&other);
            for (std::size_t i = entries ? entries->size() : 0; i-- > 0;) {
                entries = list->of(&other);
                if (!entries || i >= entries->size()) continue;  // an unbind ran code that changed the list
                const Entries::Iterator at = (*entries)[i];
                Entry& entry = *at;
                if (entry.ev == name) {
                    const Entry removed = entry;
                    list->erase(at);
                    unbindEntry(removed, removed.ev);
                    continue;
                }
                auto evNames = splitNames(entry.ev);
                const auto found = std::find(evNames.begin(), evNames.end(), name);
                if (found == evNames.end()) continue;
                evNames.erase(found);
                std::string rest;
                for (const auto& n : evNames) rest += (rest.empty() ? "" : " ") + n;
                entry.ev = rest;
                const Entry copy = entry;
                unbindEntry(copy, name);
            }
        }
    }
}

std::vector<Events::Listening> Events::inspect(const Entries& entries) {
    std::vector<Listening> out;
    out.reserve(entries.order.size());
    for (const Entry& e : entries.order) out.push_back({e.obj, e.ev, e.callback, e.handler});
    return out;
}

std::vector<Events::Listening> Events::listeningTo() const {
    return inspect(listeningTo_);
}

std::vector<Events::Listening> Events::listeningToOnce() const {
    return inspect(listeningToOnce_);
}

}  // namespace qz
