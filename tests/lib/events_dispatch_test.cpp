// Dispatch while listeners bind, unbind and trigger, held against the rule written plainly: each
// event has a list; unbinding one callback replaces the list by a copy without its last binding,
// unbinding a name drops the list, binding appends to the list in place; a dispatch walks the list
// it started with.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/Events.h"

namespace {

class Emitter : public qz::BaseClass, public qz::Events {
    QZ_CLASS(Emitter, qz::BaseClass)
    Emitter() : Events(static_cast<qz::BaseClass&>(*this)) {}
};

// What listener `id` does on its `call`-th call, the same for both sides.
int actionOf(unsigned seed, int id, int call) {
    unsigned h = seed * 2654435761u ^ static_cast<unsigned>(id) * 40503u ^ static_cast<unsigned>(call) * 97u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % 9);
}

// Runs one script on a side: `Side` binds, unbinds and triggers listeners named by number. It
// starts with `initial` listeners on "x" and "y" and one on each of `names` more events (long lists
// and many names are kept differently).
template <class Side>
std::vector<std::string> run(Side& side, unsigned seed, int initial, int names) {
    std::vector<std::string> log;
    std::map<int, int> calls;
    int next = 0;
    int depth = 0;
    std::function<bool(int, const std::string&)> listener = [&](int id, const std::string& event) {
        log.push_back(event + std::to_string(id));
        const int call = calls[id]++;
        const int target = (id * 7 + call) % (next + 1);
        switch (actionOf(seed, id, call)) {
            case 0:
                side.bind("x", next++);
                break;
            case 1:
                side.bind("y", next++);
                break;
            case 2:
                side.unbind("x", target);
                break;
            case 3:
                side.unbind("y", target);
                break;
            case 4:
                side.unbind("x", id);  // itself
                break;
            case 5:
                if (depth < 2) {
                    ++depth;
                    log.push_back(side.trigger("y") ? "y:true" : "y:false");
                    --depth;
                }
                break;
            case 6:
                if (call % 4 == 3) side.unbindName("y");
                break;
            case 7:
                if (call % 5 == 4) return false;
                break;
            default:
                break;
        }
        return true;
    };
    side.listener = &listener;
    for (int i = 0; i < initial; ++i) side.bind(i % 2 ? "y" : "x", next++);
    for (int k = 0; k < names; ++k) side.bind("n" + std::to_string(k), next++);
    side.bind("x", 0);  // one callback bound twice
    for (int round = 0; round < 12; ++round) {
        const std::string name = names && round % 4 == 1 ? "n" + std::to_string(round % names) : round % 3 ? "x" : "y";
        log.push_back(side.trigger(name) ? "true" : "false");
        log.push_back(side.hasListener("x") ? "has" : "none");
    }
    return log;
}

struct Real {
    Emitter emitter;
    std::map<int, qz::Callback> handles;
    std::function<bool(int, const std::string&)>* listener = nullptr;
    qz::Callback handle(int id) {
        auto& h = handles[id];
        if (!h) {
            h = qz::callback([this, id](qz::BaseClass&, const qz::Args& args) {
                return (*listener)(id, qz::arg<std::string>(args, 0));
            });
        }
        return h;
    }
    void bind(const std::string& name, int id) { emitter.bind(name, handle(id)); }
    void unbind(const std::string& name, int id) { emitter.unbind(name, handle(id)); }
    void unbindName(const std::string& name) { emitter.unbind(name); }
    bool trigger(const std::string& name) { return emitter.emit(name, name + ":"); }
    bool hasListener(const std::string& name) { return emitter.hasListener(name); }
};

struct Plain {
    std::map<std::string, std::shared_ptr<std::vector<int>>> lists;
    std::function<bool(int, const std::string&)>* listener = nullptr;
    void bind(const std::string& name, int id) {
        auto& list = lists[name];
        if (!list) list = std::make_shared<std::vector<int>>();
        list->push_back(id);
    }
    void unbind(const std::string& name, int id) {
        const auto found = lists.find(name);
        if (found == lists.end()) return;
        const auto& list = *found->second;
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i] != id) continue;
            auto copy = std::make_shared<std::vector<int>>(list);
            copy->erase(copy->begin() + static_cast<std::ptrdiff_t>(i));
            found->second = copy;
            return;
        }
    }
    void unbindName(const std::string& name) { lists.erase(name); }
    bool trigger(const std::string& name) {
        const auto found = lists.find(name);
        if (found == lists.end()) return false;
        const auto list = found->second;
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!(*listener)((*list)[i], name + ":")) return false;
        }
        return true;
    }
    bool hasListener(const std::string& name) {
        const auto found = lists.find(name);
        return found != lists.end() && !found->second->empty();
    }
};

TEST(EventsDispatch, ListenersThatChangeTheListsSeeWhatThePlainRuleGives) {
    struct Shape {
        int initial;
        int names;
    };
    for (const Shape shape : {Shape{6, 0}, Shape{40, 0}, Shape{6, 12}, Shape{40, 12}}) {
        for (unsigned seed = 1; seed <= 200; ++seed) {
            Real real;
            Plain plain;
            ASSERT_EQ(run(real, seed, shape.initial, shape.names), run(plain, seed, shape.initial, shape.names))
                << "seed " << seed << ", " << shape.initial << " listeners, " << shape.names << " more names";
        }
    }
}

}  // namespace
