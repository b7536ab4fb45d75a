#pragma once

#include "lib/Model.h"

namespace qz {

// The three treasure boxes (1 gold, 2 silver, 3 copper) with the boxes and keys held and the boxes
// bought today.
class GiftBoxModels : public Model<GiftBoxModels> {
public:
    static constexpr const char* kClassName = "GiftBoxModels";

    static StoreRef<GiftBoxModels> setup();
    // One record per "treasure_box" row with `key_name`, counts at 0; "refresh".
    static void load();
    static void setBox(const Json& reply);
    static void setKey(const Json& reply);
    static void setBought(const Json& reply);
    static void addKeyByIdAndNum(const Json& boxId, double count);
    static Ptr getGoldBox();
    static Ptr getSilverBox();
    static Ptr getCopperBox();
    // Boxes that can still be bought today; negative means no limit.
    static double getMaxNumById(const Json& boxId);
    static Json getItemById(const Json& configId);
    static Json getShopKeyById(const Json& boxId);

private:
    // Sets one field of the three boxes from the reply's three fields, then "update".
    static void setThree(const Json& reply, const char* field, const char* gold, const char* silver,
                         const char* copper);
};

}  // namespace qz
