#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lib/Error.h"
#include "lib/Record.h"
#include "lib/Store.h"

namespace qz {

// What a record store lends the shared data rules for one config-id kind ("equip", "treasure",
// "mercenary", "nature", "treasure_fragment", "mercenary_fragment", "equip_fragment"). The stores
// register themselves; the rules never name a store class directly.
struct ModelHooks {
    std::string className;               // "EquipModels", "GuardModels", ...
    std::function<std::size_t()> count;  // records held by the store
    std::function<double()> bagSize;     // the bag capacity of the last bag reply
    // A new unsaved display record made from a reward item that already carries "baseOutfit.id"
    // (or "baseMercenary.id" for a guard card), for the display kind of the item's id (a fragment
    // store makes the record of what the fragment makes). Never stored; the rule then sets its
    // `type` to the display kind.
    std::function<RecordPtr(const Json& item, const std::string& displayKind)> makeShowRecord;
    // The kind's store itself (realm needs, the push dispatcher); may be empty.
    std::function<std::shared_ptr<Store>()> store;
};

class ModelRegistry {
public:
    // A later registration of the same kind replaces the earlier one.
    static void registerKind(const std::string& kind, ModelHooks hooks);
    static void unregisterKind(const std::string& kind);
    // The hooks of a kind, or null when nothing is registered for it.
    static const ModelHooks* find(const std::string& kind);
    // The hooks of a kind; a kind with nothing registered is a qz::Error naming it.
    static const ModelHooks& get(const std::string& kind);

private:
    static std::map<std::string, ModelHooks>& kinds();
};

}  // namespace qz
