#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Error.h"

namespace qz {

// The record stores that the soft restart empties. Each store registers itself under its class
// name when its model is set up; `destroyAll` walks the fixed order below and skips a name nobody
// registered yet. The destiny rows, the battle's units and the account record are not among them.
class StoreRegistry {
public:
    using DestroyAll = std::function<void()>;

    static constexpr std::array<std::string_view, 24> kResetOrder = {
        "ArenaModels",       "AstrologyModels", "ChatModels",    "EmbattleModels",   "EquipModels",
        "FairyModels",       "FragmentModels",  "GiftBoxModels", "GuardModels",      "LevelChapterModels",
        "LevelModels",       "MailModels",      "NatureModels",  "NpcTeamModels",    "PackageModels",
        "RecruitModels",     "RefiningModels",  "RoleModels",    "SecretShopModels", "ShopModels",
        "SkillEffectModels", "SkillModels",     "TaskModels",    "TreasureModels",
    };

    // A later registration under the same name replaces the earlier one. A name outside
    // kResetOrder is an Error: such a store would silently survive every soft restart.
    static void registerStore(std::string_view name, DestroyAll destroyAll);
    // Registers a model class T (a qz::Model<T>): its store's destroyAll as it is when called.
    template <class T>
    static void registerModel(std::string_view name) {
        registerStore(name, [] { T::destroyAll(); });
    }
    static void unregisterStore(std::string_view name);
    static bool isRegistered(std::string_view name);
    // Forgets every registration (tests).
    static void clear();

    // Calls destroyAll on every registered store in kResetOrder; the names it emptied, in order.
    static std::vector<std::string> destroyAll();
};

}  // namespace qz
