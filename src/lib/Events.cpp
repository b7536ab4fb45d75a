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
// walks only the chains it may reach, merged back into bind order. What only routed bindings need
// is kept aside, so that a plain binding stays small and a plain list carries no empty maps.
struct Events::List {
    static constexpr std::uint64_t kLive = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    struct Binding {
        Callback callback;
        std::uint64_t bound = 0;
        std::uint64_t removed = kLive;
        std::uint32_t previousSame = kNone;      // the live binding of the same callback before this one
        std::uint32_t next[2] = {kNone, kNone};  // the next binding in this binding's chains
        std::uint32_t routes = kNone;            // its keys in Routing::keys; kNone: a plain binding
        bool routed() const { return routes != kNone; }
    };
    struct Chain {
        std::uint32_t head = kNone;
        std::uint32_t tail = kNone;
    };
    struct Routing {
        std::unordered_map<std::string, Chain> chains[2];
        std::vector<Routes> keys;
    };

    // A short list finds a callback's last live binding by a scan from its end; a longer one
    // keeps them in `last` (and their chain in previousSame).
    static constexpr std::size_t kIndexFrom = 16;

    std::vector<Binding> bindings;
    Chain plain;
    std::unique_ptr<Routing> routing;  // once a routed binding came
    EventsIndex<std::uint32_t> last;   // each callback's last live binding
    bool indexed = false;
    std::vector<std::uint64_t> cuts;  // copies made while a dispatch walked
    std::uint64_t clock = 0;
    std::uint64_t start = 0;
    std::size_t live = 0;
    int walking = 0;

    bool hasRoutes() const { return routing && (!routing->chains[0].empty() || !routing->chains[1].empty()); }
    const Routes& routesOf(const Binding& binding) const { return routing->keys[binding.routes]; }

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
        binding.bound = bound;
        if (!routes[0].empty() || !routes[1].empty()) {
            if (!routing) routing = std::make_unique<Routing>();
            binding.routes = static_cast<std::uint32_t>(routing->keys.size());
            routing->keys.push_back(routes);
        }
        if (indexed) {
            remember(at);
        } else if (bindings.size() >= kIndexFrom) {
            indexed = true;
            for (std::uint32_t i = 0; i <= at; ++i) {
                if (bindings[i].removed == kLive) remember(i);
            }
        }
        if (!binding.routed()) {
            // `next` of a plain binding: its place 0 only.
            link(plain, at, 0);
        } else {
            for (int place = 0; place < 2; ++place) {
                if (!routes[place].empty()) link(routing->chains[place][routes[place]], at, place);
            }
        }
        ++live;
    }

    // Binding `at` (live) is its callback's last one.
    void remember(std::uint32_t at) {
        Binding& binding = bindings[at];
        binding.previousSame = kNone;
        const auto [same, fresh] = last.tryEmplace(binding.callback.get(), at);
        if (!fresh) {
            binding.previousSame = *same;
            *same = at;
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
        std::uint32_t* found = last.find(callback);
        if (!found) return kNone;
        const std::uint32_t at = *found;
        if (bindings[at].previousSame == kNone) {
            last.erase(callback);
        } else {
            *found = bindings[at].previousSame;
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
        std::unique_ptr<Routing> oldRouting = std::move(routing);
        plain = {};
        last.clear();
        if (live >= kIndexFrom) last.reserve(live);
        indexed = false;
        cuts.clear();
        live = 0;
        for (Binding& binding : old) {
            if (binding.removed != kLive) continue;
            const Routes& routes = binding.routed() ? oldRouting->keys[binding.routes] : kPlain;
            add(std::move(binding.callback), routes, binding.bound);
        }
    }

    static inline const Routes kPlain{};
};

std::size_t Events::State::slot(std::string_view name) const {
    if (index) {
        const auto found = index->find(std::string(name));
        return found == index->end() ? lists.size() : found->second;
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
    if (index) {
        index->emplace(lists.back().first, lists.size() - 1);
    } else if (lists.size() > kIndexFrom) {
        index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < lists.size(); ++i) index->emplace(lists[i].first, i);
    }
    return lists.back().second;
}

void Events::State::erase(std::string_view name) {
    const std::size_t at = slot(name);
    if (at == lists.size()) return;
    // Freed last: a callback's destructor may reach this object again.
    const std::shared_ptr<List> gone = std::move(lists[at].second);
    if (index) index->erase(lists[at].first);
    if (at + 1 != lists.size()) {
        lists[at] = std::move(lists.back());
        if (index) (*index)[lists[at].first] = at;
    }
    lists.pop_back();
    if (lists.size() <= kIndexFrom) index.reset();
}

void Events::State::clear() {
    const auto gone = std::move(lists);  // freed last, as in erase
    lists.clear();
    index.reset();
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

// A self-unbinding wrapper (`one`, `listenToOnce`) with all it holds in one block: its handle points
// at `fn` and owns the block, and `fn` reaches the rest through a plain pointer, small enough to be
// kept inside the function without a block of its own.
struct Events::OneShot {
    ListenerFn fn;
    std::string names;
    Callback callback;
    std::weak_ptr<const ListenerFn> self;
    EventSource* other = nullptr;  // listenToOnce: the object listened to, and the listener's state
    std::weak_ptr<State> listener;

    static std::shared_ptr<OneShot> make(std::string_view names, Callback callback) {
        auto shot = std::make_shared<OneShot>();
        shot->names = std::string(names);
        shot->callback = std::move(callback);
        return shot;
    }
    // The wrapper's handle, once `fn` is set.
    static Callback handle(const std::shared_ptr<OneShot>& shot) {
        Callback wrapper(shot, &shot->fn);
        shot->self = wrapper;
        return wrapper;
    }
};

Callback Events::one(std::string_view names, Callback callback) {
    if (!callback) throw Error("one: a callback is required");
    const auto shot = OneShot::make(names, std::move(callback));
    shot->fn = [this, shot = shot.get()](BaseClass& emitter, const Args& args) {
        if (const Callback me = shot->self.lock()) unbind(shot->names, me);
        return (*shot->callback)(emitter, args);
    };
    return bind(names, OneShot::handle(shot));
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
            if (binding.routed()) {
                if (!reached) reached = routesOf(args);
                const Routes& routes = list->routesOf(binding);
                const bool hit = (!routes[0].empty() && routes[0] == (*reached)[0]) ||
                                 (!routes[1].empty() && routes[1] == (*reached)[1]);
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
            const auto& chains = list->routing->chains[cursor.place];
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
    const auto at = static_cast<Index>(order.size());
    order.push_back(std::move(entry));
    const auto [group, fresh] = byObj.tryEmplace(obj, Group{at, {}});
    if (!fresh) group->more.push_back(at);
}

void Events::Entries::erase(Index at) {
    // Freed last: dropping a callback may run code that listens again.
    const Entry gone = std::move(order[at]);
    order[at].obj = nullptr;
    ++holes;
    if (Group* group = byObj.find(gone.obj)) {
        if (group->first != at) {
            std::erase(group->more, at);
        } else if (group->more.empty()) {
            byObj.erase(gone.obj);
        } else {
            group->first = group->more.front();
            group->more.erase(group->more.begin());
        }
    }
    closeUp();
}

std::vector<Events::Entry> Events::Entries::take(const EventSource* obj) {
    std::vector<Entry> out;
    const Group* found = byObj.find(obj);
    if (!found) return out;
    const Group mine = std::move(*const_cast<Group*>(found));
    byObj.erase(obj);
    out.reserve(mine.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
        out.push_back(std::move(order[mine[i]]));
        order[mine[i]].obj = nullptr;
    }
    holes += mine.size();
    closeUp();
    return out;
}

std::vector<Events::Entry> Events::Entries::takeAll() {
    std::vector<Entry> out;
    out.swap(order);
    holes = 0;
    byObj.clear();
    return out;
}

void Events::Entries::closeUp() {
    if (holes == order.size()) {
        order.clear();
        holes = 0;
        return;
    }
    if (holes < 32 || holes < order.size() - holes) return;
    std::size_t kept = 0;
    for (Entry& entry : order) {
        if (entry.obj) order[kept++] = std::move(entry);
    }
    order.resize(kept);
    holes = 0;
    byObj.clear();
    byObj.reserve(kept);
    for (Index at = 0; at < kept; ++at) {
        const auto [group, fresh] = byObj.tryEmplace(order[at].obj, Group{at, {}});
        if (!fresh) group->more.push_back(at);
    }
}

Events& Events::listenTo(EventSource& other, std::string_view names, Callback callback) {
    if (!callback) throw Error("listenTo: a callback is required");
    other.bindListener(names, callback);
    listeningTo_.add({&other, other.liveness(), std::string(names), std::move(callback), nullptr});
    return *this;
}

Events& Events::listenToOnce(EventSource& other, std::string_view names, Callback callback) {
    if (!callback) throw Error("listenToOnce: a callback is required");
    const auto shot = OneShot::make(names, callback);
    shot->other = &other;
    shot->listener = state_;
    shot->fn = [this, shot = shot.get()](BaseClass& emitter, const Args& args) {
        if (const auto alive = shot->listener.lock(); alive && alive->alive) {
            if (const auto* entries = listeningToOnce_.of(shot->other)) {
                for (std::size_t i = 0; i < entries->size(); ++i) {
                    const Entries::Index at = (*entries)[i];
                    const Entry& entry = listeningToOnce_.order[at];
                    if (entry.ev == shot->names && entry.callback == shot->callback) {
                        listeningToOnce_.erase(at);
                        break;
                    }
                }
            }
        }
        const bool result = (*shot->callback)(emitter, args);
        if (const Callback me = shot->self.lock()) shot->other->unbindListener(shot->names, me);
        return result;
    };
    Callback handler = OneShot::handle(shot);
    other.bindListener(names, handler);
    listeningToOnce_.add({&other, other.liveness(), std::string(names), std::move(callback), handler});
    return *this;
}

void Events::unbindEntry(const Entry& entry, std::string_view names) {
    // A hole, or the other object is gone, and its lists with it.
    if (!entry.obj || entry.objLife.expired()) return;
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
                const Entries::Index at = (*entries)[i];
                Entry& entry = list->order[at];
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
    for (const Entry& e : entries.order) {
        if (e.obj) out.push_back({e.obj, e.ev, e.callback, e.handler});
    }
    return out;
}

std::vector<Events::Listening> Events::listeningTo() const {
    return inspect(listeningTo_);
}

std::vector<Events::Listening> Events::listeningToOnce() const {
    return inspect(listeningToOnce_);
}

}  // namespace qz
