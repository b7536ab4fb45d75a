#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/ModelRegistry.h"
#include "lib/Error.h"
#include "lib/Record.h"
#include "lib/Session.h"
#include "lib/StoreRegistry.h"

namespace qz {

// What the collection models share on the request road: sending through the session in force,
// the error value, and reading reply fields strictly so that a bad reply fails before anything
// changes.
class ModelReply {
public:
    // Through Session::current(); without a session the request is logged under `tag` and dropped.
    static void send(const char* tag, const std::string& service, const Json& args, Session::Reply reply = {});
    // True unless the error value is false.
    static bool failed(const Json& error);

    // The field as a number (numeric text counts); missing or no number is a qz::Error naming the
    // service and the field.
    static double number(const Json& reply, const std::string& service, const std::string& field);
    // The field when present (null when absent), else a qz::Error when `required`.
    static const Json& field(const Json& reply, const std::string& service, const std::string& field);
    // The field as a list: absent or null is empty; anything else but a list is a qz::Error.
    static const Json& list(const Json& reply, const std::string& service, const std::string& field);

    // A value as a number; 0 when missing or no number.
    static double numberOr(const Json& value, double fallback = 0);
    // A record's field as a number (0 when missing or no number), and the field itself (null when
    // missing).
    static double numberAt(const Json& record, std::string_view name);
    static const Json& at(const Json& record, std::string_view name);
    // A record's field (through its sources, as Record::lookup) as a number (0 when missing or no
    // number): the stores' comparators read fields this way on every comparison.
    static double numberIn(const Record& record, std::string_view name);
    // Two objects' members, both in name order, merged into a new object in one pass (room kept for
    // `room` more): for each name `choose(name, under, over)` gives the value that goes out, or null
    // for none; `under` or `over` is null where only the other object has the name.
    template <class Choose>
    static Json mergeMembers(const Json& under, const Json& over, std::size_t room, Choose choose) {
        Json merged = Json::object();
        auto& out = merged.get_ref<Json::object_t&>();
        const auto& u = under.get_ref<const Json::object_t&>();
        const auto& o = over.get_ref<const Json::object_t&>();
        out.reserve(u.size() + o.size() + room);
        auto r = u.begin();
        auto f = o.begin();
        while (r != u.end() || f != o.end()) {
            const bool onlyUnder = f == o.end() || (r != u.end() && r->first < f->first);
            const bool onlyOver = !onlyUnder && (r == u.end() || f->first < r->first);
            const std::string& name = onlyUnder ? r->first : f->first;
            if (const Json* pick = choose(name, onlyOver ? nullptr : &r->second, onlyUnder ? nullptr : &f->second))
                out.emplace(name, *pick);
            if (!onlyOver) ++r;
            if (!onlyUnder) ++f;
        }
        return merged;
    }
    // A whole number as an integer JSON value, anything else as a real.
    static Json numberJson(double value);
    // Logs "... is not available yet" once per name for a hook nobody filled.
    static void notAvailable(const std::string& what);

    // The names in their first order, each once.
    static std::vector<std::string> unique(std::vector<std::string> names);
    // A bag store T: registered for the soft restart and as the config-id kind, its store lent.
    template <class T>
    static void registerBag(const char* className, const char* kind) {
        StoreRegistry::registerModel<T>(className);
        ModelHooks hooks;
        hooks.className = className;
        hooks.count = [] { return T::count(); };
        hooks.bagSize = [] { return T::bagSize(); };
        hooks.makeShowRecord = [](const Json& item, const std::string&) { return RecordPtr(T::make(item)); };
        hooks.store = [] { return T::store(); };
        ModelRegistry::registerKind(kind, std::move(hooks));
    }
};

}  // namespace qz
