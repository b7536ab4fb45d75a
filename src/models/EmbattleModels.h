#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/Model.h"

namespace qz {

// The own team: one record per placed card (members in slots 1 to 6, buddies), the slots the role
// level opens, the team's power, and the requests that place cards and bind items to slots.
class EmbattleModels : public Model<EmbattleModels> {
public:
    static constexpr std::array<const char*, 5> kAttributes = {"id", "position", "status", "indexItem",
                                                               "baseMercenary.id"};

    using Model<EmbattleModels>::setup;
    static StoreRef<EmbattleModels> setup();
    static bool comparator(const EmbattleModels& a, const EmbattleModels& b);

    static void load();
    static List members();
    static List buddies();
    // Views: live reads, writes stick when saved.
    static Ptr getByIndex(const Json& slot, double status = 1);
    static Ptr getByPosition(const Json& position, double status = 1);
    static Ptr getGuardByConfigId(const Json& configId);
    static RecordPtr getGuardByIndex(const Json& slot, double status = 1);
    static RecordPtr getGuardByPosition(const Json& position, double status = 1);
    static std::vector<Json> getTeamType();
    static double getFightPower();
    static double getPositionSize(double type = 1);
    static Json getAlignInfo();
    static Json getBuddieInfo();
    static bool canIntoMembers();
    static bool canIntoBuddies();
    static bool canBindOutfit();
    static void into(const Json& cardId, double slot);
    static void intoBuddies(const Json& cardId, double position);

    RecordPtr getGuard() const;
    void syncPosition();
    void demount();
    RecordPtr canBindEquipByType(double type) const;
    RecordPtr canBindTreasureByType(double type) const;
    RecordPtr canBindByType(double type) const;
    bool canBindItem() const;
    void bindEquipByType(double type);
    void bindTreasureByType(double type);
    void quickEquips();
    void bindEquip(const Json& itemId);
    void bindTreasure(const Json& itemId);
    void unBindEquip(const Json& itemId);
    void unBindTreasure(const Json& itemId);

private:
    void bindItem(const Json& itemId, bool treasure);
    void unbindItem(const Json& itemId, bool treasure);
};

}  // namespace qz
