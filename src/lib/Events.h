#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "lib/BaseClass.h"
#include "lib/EventArgs.h"
#include "lib/EventsIndex.h"

namespace qz {

// A listener gets the emitter first, then the trigger's arguments. Returning false stops the
// dispatch; returning true (or nothing, see callback()) does not.
using ListenerFn = std::function<bool(BaseClass& emitter, const Args& args)>;

// A bound callback's identity: binding the same handle twice makes it run twice, and unbind takes
// the handle.
using Callback = std::shared_ptr<const ListenerFn>;

// Makes a handle from a callable taking (emitter, args), (args) or nothing, returning bool or
// nothing.
template <class F>
Callback callback(F&& f) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_same_v<Fn, Callback>) {
        return f;
    } else if constexpr (std::is_invocable_v<Fn&, BaseClass&, const Args&>) {
        if constexpr (std::is_void_v<std::invoke_result_t<Fn&, BaseClass&, const Args&>>) {
            return std::make_shared<const ListenerFn>(
                [fn = Fn(std::forward<F>(f))](BaseClass& e, const Args& a) mutable {
                    fn(e, a);
                    return true;
                });
        } else {
            return std::make_shared<const ListenerFn>(
                [fn = Fn(std::forward<F>(f))](BaseClass& e, const Args& a) mutable {
                    return static_cast<bool>(fn(e, a));
                });
        }
    } else if constexpr (std::is_invocable_v<Fn&, const Args&>) {
        return callback([fn = Fn(std::forward<F>(f))](BaseClass&, const Args& a) mutable { return fn(a); });
    } else {
        static_assert(std::is_invocable_v<Fn&>, "a listener takes (emitter, args), (args) or nothing");
        return callback([fn = Fn(std::forward<F>(f))](BaseClass&, const Args&) mutable { return fn(); });
    }
}

// Splits an event-name list at its blanks.
std::vector<std::string> splitNames(std::string_view names);

// Anything another object can listen to with `listenTo`: an Events object, or a record of a store,
// whose bindings ride on its store's lists.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual void bindListener(std::string_view names, const Callback& callback) = 0;
    virtual void unbindListener(std::string_view names, const Callback& callback) = 0;
    // Expires when the object is gone, so a listener never calls back into a dead one.
    virtual std::weak_ptr<const void> liveness() const = 0;
};

// The event mixin: a base of every class whose objects raise or listen to events. Dispatch walks
// the list it started with; unbinding replaces a list by a copy, so a running dispatch is never
// changed under it, while a bind appends to the list in place and is seen at its end. (The copy is
// not made: each binding keeps when it was bound and unbound, which tells a dispatch the same.)
class Events : public EventSource {
public:
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;
    virtual ~Events();

    Callback bind(std::string_view names, Callback callback);
    template <class F>
    Callback bind(std::string_view names, F&& f) {
        return bind(names, qz::callback(std::forward<F>(f)));
    }
    template <class F>
    Callback on(std::string_view names, F&& f) {
        return bind(names, std::forward<F>(f));
    }

    bool hasListener(std::string_view name) const;

    // Binds a wrapper that unbinds itself from every name and then calls the callback; the
    // wrapper's handle is returned.
    Callback one(std::string_view names, Callback callback);
    template <class F>
    Callback one(std::string_view names, F&& f) {
        return one(names, qz::callback(std::forward<F>(f)));
    }

    // Calls the listeners of one event. False when the event has no list, or when a listener
    // returned false; true otherwise (an empty list included).
    bool trigger(std::string_view name, const Args& args = {});
    template <class... A>
    bool emit(std::string_view name, A&&... values) {
        if (!hasList(name)) return false;  // nobody to hear it: nothing to pack
        return trigger(name, Args{std::any(std::forward<A>(values))...});
    }

    Events& unbind();                                                  // every listener of every event
    Events& unbind(std::string_view names);                            // whole lists: a later trigger of them is false
    Events& unbind(std::string_view names, const Callback& callback);  // the last binding of each
    Events& off(std::string_view names, const Callback& callback) { return unbind(names, callback); }

    Events& listenTo(EventSource& other, std::string_view names, Callback callback);
    template <class F>
    Events& listenTo(EventSource& other, std::string_view names, F&& f) {
        return listenTo(other, names, qz::callback(std::forward<F>(f)));
    }
    Events& listenToOnce(EventSource& other, std::string_view names, Callback callback);
    template <class F>
    Events& listenToOnce(EventSource& other, std::string_view names, F&& f) {
        return listenToOnce(other, names, qz::callback(std::forward<F>(f)));
    }

    void stopListening();
    void stopListening(const EventSource& other);
    void stopListening(const EventSource& other, std::string_view names);

    // EventSource
    void bindListener(std::string_view names, const Callback& callback) override { bind(names, callback); }
    void unbindListener(std::string_view names, const Callback& callback) override { unbind(names, callback); }
    std::weak_ptr<const void> liveness() const override { return life_; }

    // What `listenTo` and `listenToOnce` remember (for inspection).
    struct Listening {
        const EventSource* obj;
        std::string ev;
        Callback callback;
        Callback handler;  // listenToOnce only
    };
    std::vector<Listening> listeningTo() const;
    std::vector<Listening> listeningToOnce() const;

    BaseClass& emitter() const { return self_; }

protected:
    explicit Events(BaseClass& self);

    // The event has a list (maybe empty): a trigger of it does more than return false.
    bool hasList(std::string_view name) const;

    // Route keys of a binding, or of a trigger (an empty text is no key). A binding bound with keys
    // is called only by the triggers whose routesOf shares a key with it in the same place; one
    // without keys by every trigger. A class whose listeners each care about a few triggers only
    // (a store's record-level bindings) so spares every dispatch the walk over the others.
    using Routes = std::array<std::string, 2>;
    Callback bindRouted(std::string_view names, Callback callback, const Routes& routes);
    virtual Routes routesOf(const Args& args) const {
        (void)args;
        return {};
    }

private:
    struct List;     // one event's bindings, Events.cpp
    struct OneShot;  // a wrapper that unbinds itself, Events.cpp
    // Event name -> its list. An object hears a few names: a flat list, read by a short scan
    // (no allocation, no hash), with an index once it grows.
    struct State {
        bool alive = true;
        std::vector<std::pair<std::string, std::shared_ptr<List>>> lists;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;  // only past kIndexFrom names

        static constexpr std::size_t kIndexFrom = 8;
        std::size_t slot(std::string_view name) const;  // lists.size() when missing
        const std::shared_ptr<List>* find(std::string_view name) const;
        std::shared_ptr<List>& at(std::string_view name);
        void erase(std::string_view name);
        void clear();
    };
    struct Entry {
        EventSource* obj = nullptr;  // null: a hole
        std::weak_ptr<const void> objLife;
        std::string ev;
        Callback callback;
        Callback handler;
    };
    // Entries in order, with each object's entries found at once. An entry taken out leaves a hole
    // (a null object) until holes are the most; then the entries close up and the index is rebuilt.
    struct Entries {
        using Index = std::uint32_t;  // in `order`
        // One object's entries in order; most objects have one, kept without a list of its own.
        struct Group {
            Index first = 0;
            std::vector<Index> more;
            std::size_t size() const { return more.size() + 1; }
            Index operator[](std::size_t i) const { return i == 0 ? first : more[i - 1]; }
        };
        std::vector<Entry> order;
        std::size_t holes = 0;
        EventsIndex<Group> byObj;

        void add(Entry entry);
        void erase(Index at);
        const Group* of(const EventSource* obj) const { return byObj.find(obj); }
        // Out of the entries (moved, not copied), in order; holes of takeAll stay in its result.
        std::vector<Entry> take(const EventSource* obj);
        std::vector<Entry> takeAll();

    private:
        void closeUp();
    };
    Callback bindTo(std::string_view names, Callback callback, const Routes& routes);
    static void unbindEntry(const Entry& entry, std::string_view names);
    static std::vector<Listening> inspect(const Entries& entries);

    BaseClass& self_;
    std::shared_ptr<State> state_;
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);  // never shared: expires with *this
    Entries listeningTo_;
    Entries listeningToOnce_;
};

}  // namespace qz
