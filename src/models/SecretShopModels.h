#pragma once

#include <optional>

#include "lib/Model.h"

namespace qz {

// The secret shop's current offers, the time left until they change and the tokens held.
class SecretShopModels : public Model<SecretShopModels> {
public:
    static constexpr const char* kClassName = "SecretShopModels";

    static StoreRef<SecretShopModels> setup();
    // Takes the "mystical_shop" rows, MALL.openMysticalShop, then fillData with the reply.
    static void load();
    static void fillData(const Json& reply);
    static void fillList(const Json& offers);
    static void setSurplusTime(const Json& seconds);
    static void setTokenNum(std::int64_t count);
    static const Json& surplusTime();
    static std::optional<std::int64_t> tokenNum();
    static void reset();

    void ctor(const Json& fields) override;
};

}  // namespace qz
