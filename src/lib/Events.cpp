#include "lib/Events.h"

#include <algorithm>

namespace qz {

std::vector<std::string> splitNames(std::string_view names) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < names.size()) {
        const std::size_t end = std::min(names.find(' ', start), names.size());
        if (end > start) out.emplace_back(names.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

Events::Events(BaseClass& self) : self_(self), state_(std::make_shared<State>()) {}

Events::~Events() {
    // Nothing may call back into a dead listener, nor dispatch on for a dead emitter.
    stopListening();
    state_->alive = false;
    life_.reset();
}

Callback Events::bind(std::string_view names, Callback callback) {
    if (!callback) throw Error("bind: a callback is required");
    for (const std::string& name : splitNames(names)) {
        auto& list = state_->callbacks[name];
        if (!list) list = std::make_shared<List>();
        list->push_back(callback);
    }
    return callback;
}

bool Events::hasListener(std::string_view name) const {
    const auto found = state_->callbacks.find(std::string(name));
    return found != state_->callbacks.end() && found->second && !found->second->empty();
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
    const auto found = state->callbacks.find(std::string(name));
    if (found == state->callbacks.end() || !found->second) return false;
    const std::shared_ptr<List> list = found->second;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (!state->alive) break;  // a listener destroyed the emitter
        const Callback listener = (*list)[i];
        if (!(*listener)(self_, args)) return false;
    }
    return true;
}

Events& Events::unbind() {
    state_->callbacks = {};
    return *this;
}

Events& Events::unbind(std::string_view names) {
    for (const std::string& name : splitNames(names)) state_->callbacks.erase(name);
    return *this;
}

Events& Events::unbind(std::string_view names, const Callback& callback) {
    if (!callback) return unbind(names);
    for (const std::string& name : splitNames(names)) {
        const auto found = state_->callbacks.find(name);
        if (found == state_->callbacks.end() || !found->second) continue;
        const List& list = *found->second;
        const auto last = std::find(list.rbegin(), list.rend(), callback);
        if (last == list.rend()) continue;
        auto copy = std::make_shared<List>();
        copy->reserve(list.size() - 1);
        const auto skip = std::prev(last.base());
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it != skip) copy->push_back(*it);
        }
        found->second = std::move(copy);
    }
    return *this;
}

Events& Events::listenTo(EventSource& other, std::string_view names, Callback callback) {
    if (!callback) throw Error("listenTo: a callback is required");
    other.bindListener(names, callback);
    listeningTo_.push_back({&other, other.liveness(), std::string(names), std::move(callback), nullptr});
    return *this;
}

Events& Events::listenToOnce(EventSource& other, std::string_view names, Callback callback) {
    if (!callback) throw Error("listenToOnce: a callback is required");
    auto self = std::make_shared<std::weak_ptr<const ListenerFn>>();
    std::weak_ptr<State> mine = state_;
    Callback handler = std::make_shared<const ListenerFn>(
        [this, mine, other = &other, names = std::string(names), callback, self](BaseClass& emitter, const Args& args) {
            if (const auto alive = mine.lock(); alive && alive->alive) {
                auto& list = listeningToOnce_;
                const auto entry = std::find_if(list.begin(), list.end(), [&](const Entry& e) {
                    return e.obj == other && e.ev == names && e.callback == callback;
                });
                if (entry != list.end()) list.erase(entry);
            }
            const bool result = (*callback)(emitter, args);
            if (const Callback me = self->lock()) other->unbindListener(names, me);
            return result;
        });
    *self = handler;
    other.bindListener(names, handler);
    listeningToOnce_.push_back({&other, other.liveness(), std::string(names), std::move(callback), handler});
    return *this;
}

void Events::unbindEntry(const Entry& entry, std::string_view names) {
    if (entry.objLife.expired()) return;  // the other object is gone, and its lists with it
    entry.obj->unbindListener(names, entry.handler ? entry.handler : entry.callback);
}

void Events::stopListening() {
    // Moved out first: an unbind may run code that listens again.
    const auto to = std::move(listeningTo_);
    const auto once = std::move(listeningToOnce_);
    listeningTo_.clear();
    listeningToOnce_.clear();
    for (const Entry& entry : to) unbindEntry(entry, entry.ev);
    for (const Entry& entry : once) unbindEntry(entry, entry.ev);
}

void Events::stopListening(const EventSource& other) {
    for (auto* list : {&listeningTo_, &listeningToOnce_}) {
        std::vector<Entry> matched;
        std::erase_if(*list, [&](const Entry& entry) {
            if (entry.obj != &other) return false;
            matched.push_back(entry);
            return true;
        });
        for (const Entry& entry : matched) unbindEntry(entry, entry.ev);
    }
}

void Events::stopListening(const EventSource& other, std::string_view names) {
    for (const std::string& name : splitNames(names)) {
        for (auto* list : {&listeningTo_, &listeningToOnce_}) {
            for (std::size_t i = list->size(); i-- > 0;) {
                if (i >= list->size()) continue;  // an unbind ran code that changed the list
                Entry& entry = (*list)[i];
                if (entry.obj != &other) continue;
                if (entry.ev == name) {
                    const Entry removed = entry;
                    list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
                    unbindEntry(removed, removed.ev);
                    continue;
                }
                auto evNames = splitNames(entry.ev);
                const auto at = std::find(evNames.begin(), evNames.end(), name);
                if (at == evNames.end()) continue;
                evNames.erase(at);
                std::string rest;
                for (const auto& n : evNames) rest += (rest.empty() ? "" : " ") + n;
                entry.ev = rest;
                const Entry copy = entry;
                unbindEntry(copy, name);
            }
        }
    }
}

std::vector<Events::Listening> Events::listeningTo() const {
    std::vector<Listening> out;
    for (const Entry& e : listeningTo_) out.push_back({e.obj, e.ev, e.callback, e.handler});
    return out;
}

std::vector<Events::Listening> Events::listeningToOnce() const {
    std::vector<Listening> out;
    for (const Entry& e : listeningToOnce_) out.push_back({e.obj, e.ev, e.callback, e.handler});
    return out;
}

}  // namespace qz
