#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/Model.h"
#include "models/GuardTables.h"
#include "models/ModelReply.h"

namespace qz {

// A model class filled from one of the server's bags (the guard cards, the equipment): the bag's
// size as the server last sent it, emptied with the store, and a set-up that registers the store
// for the soft restart and as its kind's store.
template <class T>
class BagModel : public Model<T> {
public:
    static double& bagSize() {
        static double size = 0;
        return size;
    }
    static void destroyAll(const Json& options = Json::object()) {
        bagSize() = 0;
        Model<T>::destroyAll(options);
    }
    // How many of the config id the bag holds: `lapNum` summed over every stack or record of it,
    // a record without `lapNum` counting 1.
    static double held(const Json& configId) {
        double count = 0;
        Model<T>::each([&](const typename Model<T>::Ptr& item) {
            if (!sameKey(item->field("baseOutfit.id"), configId)) return;
            const Json* lap = item->lookup("lapNum");
            count += lap && !lap->is_null() ? ModelReply::numberOr(*lap) : 1;
        });
        return count;
    }

protected:
    // The table's row of "baseOutfit.id"; no row is the error "TABLE:ID not found".
    static const Json& rowOf(const char* table, const Json& fields) {
        const Json configId = fields.value("baseOutfit.id", Json());
        const Json* row = GuardTables::row(table, configId);
        if (!row) throw Error(std::string(table) + ":" + idKey(configId).value_or(configId.dump()) + " not found");
        return *row;
    }
    // A copy of the table's row of "baseOutfit.id" with the incoming fields laid over it; no row is
    // the error "TABLE:ID not found".
    static Json overRow(const char* table, const Json& fields) {
        const Json& row = rowOf(table, fields);
        if (!row.is_object()) {
            Json item = row;
            for (const auto& [name, value] : fields.items()) item[name] = value;
            return item;
        }
        // One merge appends each member once, where laying the fields over a copy of the row moved
        // the members at each insertion.
        return ModelReply::mergeMembers(row, fields, 0, [](const std::string&, const Json* under, const Json* over) {
            return over ? over : under;
        });
    }

    // BAG.openBag of the bag type: on an error "load_error" with the code and nothing changes; else
    // `bagSize` from `size` and the entries of `outfitList` added in one "refresh" (the store emptied
    // first when `clear`), an entry without its row left out and logged, then `after` with the added
    // views.
    static void loadBag(const char* tag, int bagType, const char* table,
                        std::function<void(const typename Model<T>::List&)> after = {}, bool clear = false) {
        ModelReply::send(tag, "BAG.openBag", {{"bagType", bagType}},
                         [tag, table, clear, after = std::move(after)](const Json& error, const Json& reply) {
                             if (ModelReply::failed(error)) {
                                 Model<T>::store()->emit("load_error", error);
                                 return;
                             }
                             static const std::string service = "BAG.openBag";
                             const double size = ModelReply::number(reply, service, "size");
                             const Json& given = ModelReply::list(reply, service, "outfitList");
                             std::vector<bool> known;
                             known.reserve(given.size());
                             for (const Json& entry : given) {
                                 if (!entry.is_object()) throw Error(service + ": an entry of outfitList is no record");
                                 const Json configId = entry.value("baseOutfit.id", Json());
                                 known.push_back(GuardTables::row(table, configId) != nullptr);
                                 if (!known.back())
                                     printLog(tag, "%s:%s not found", table, idKey(configId).value_or(configId.dump()));
                             }
                             // The reply's own list goes in when every entry has its row: a copy of a
                             // full bag costs about as much as making its records.
                             Json kept;
                             const bool complete = std::find(known.begin(), known.end(), false) == known.end();
                             if (!complete) {
                                 kept = Json::array();
                                 for (std::size_t i = 0; i < known.size(); ++i)
                                     if (known[i]) kept.push_back(given[i]);
                             }
                             bagSize() = size;
                             const auto added = Model<T>::refresh(complete ? given : kept,
                                                                  clear ? Json{{"clear", true}} : Json::object());
                             if (after) after(added);
                         });
    }

    // BAG.batchSellOutfit of the bag type: each sold record destroyed (one not held is logged),
    // then "sell" on the class.
    static void sellBag(const char* tag, int bagType, const std::vector<Json>& ids) {
        ModelReply::send(tag, "BAG.batchSellOutfit", {{"outfitIds", ids}, {"bagType", bagType}},
                         [tag, ids](const Json& error, const Json&) {
                             if (ModelReply::failed(error)) return;
                             for (const Json& id : ids) {
                                 if (Model<T>::exists(id)) {
                                     Model<T>::models().destroy(id);
                                 } else {
                                     printLog(tag, "sold item %s is not held", idKey(id).value_or(id.dump()));
                                 }
                             }
                             Model<T>::store()->trigger("sell");
                         });
    }

    static StoreRef<T> setupBag(const char* className, const std::vector<std::string>& attributes, const char* kind) {
        auto ref = Model<T>::setup(className, attributes);
        bagSize() = 0;
        ModelReply::registerBag<T>(className, kind);
        return ref;
    }
};

}  // namespace qz
