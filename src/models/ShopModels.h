#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "lib/Model.h"
#include "lib/Session.h"

namespace qz {

// The mall's goods (items with a daily limit, `shop_type` 1, and VIP gift packs, `shop_type` 2)
// with the units bought today, the VIP table and push, and the first-payment gift.
class ShopModels : public Model<ShopModels> {
public:
    static constexpr const char* kClassName = "ShopModels";

    static StoreRef<ShopModels> setup();

    // MALL.openShopUI, the VIP push listener (kept once), `maxVIPLv`, then viewFirstPayGift. The
    // records come with the reply ("refresh"); a refused reply raises "load_error".
    static void load();
    static void enterVIPRoom();
    // (span of the current VIP level, experience inside it, experience still needed).
    static std::array<double, 3> getVIPNextLvConsumption();
    // The items of the level's gift pack without config id 1001; empty when there is no pack.
    static Json getVIPGift(std::optional<double> level = std::nullopt);
    static void viewFirstPayGift();
    static void getFirstPayGift();
    static List getGiftList();
    static List getPropList();
    static void buy(const Json& shopId, int count, Session::Reply callback);

    static int maxVIPLv();
    static const Json& firstPayAward();
    // {paid, got}; null before the first-payment reply.
    static const Json& firstPayStatus();
    // The `vipExp` of the "vip" row of that level; 0 below level 0 or without a row.
    static double vipExpOf(double level);
    // The count of the first "level:count" entry of a `times` text for the level, if any. An entry
    // that cannot be read is logged with the table and row it came from, and skipped.
    static std::optional<double> limitFor(const Json& times, double vipLevel, std::string_view table, const Json& row);
    static double accountVipLv();
    static void reset();

    // --- record methods ----------------------------------------------------------------------------
    void setNum(double count);
    // Units that can still be bought today; negative means no limit.
    double getCanBuyCount() const;
};

}  // namespace qz
