#pragma once

#include <optional>

#include "lib/Model.h"

namespace qz {

// Star divination: the day's counters, the two star lists, and the star-count rewards (one record
// each, 1 to 10). Every counter raises its own event when set.
class AstrologyModels : public Model<AstrologyModels> {
public:
    static constexpr const char* kClassName = "AstrologyModels";
    static constexpr int kClaimedBitOffset = 11;

    static StoreRef<AstrologyModels> setup();
    static void load();
    // A star reply ("ASTROLOGY.openAstrology", ".astrology", ".getStartList").
    static void fillData(const Json& error, const Json& reply);
    static void getAward();
    static void onGetReward(const Json& error, const Json& reply);
    static void onReceiveAward(const Json& error, const Json& reply);

    static void setStarNum(double n);
    static void setAstrologyNum(const Json& n);
    static void setRefreshNum(const Json& n);
    static void setOutfitNum(const Json& n);
    // Keeps the old value when given none (null).
    static void setAwardRefreshNum(const Json& n);
    static bool getIsEnabled(const Json& starId);

    static std::optional<double> starNum();
    static const Json& counter(const char* name);
    // Status of reward `id` from the bits: claimed (bit id + 11) gives 2, else reached (bit id) 1,
    // else 0.
    static int statusOf(std::uint64_t bits, int id);
    static void reset();

private:
    static Json stars(const Json& list, bool left);
    static int restatus(const Json& reply);
};

}  // namespace qz
