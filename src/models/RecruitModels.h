#pragma once

#include <optional>

#include "lib/Model.h"

namespace qz {

// The cards of the last recruit draw and the god-recruit counter.
class RecruitModels : public Model<RecruitModels> {
public:
    static constexpr const char* kClassName = "RecruitModels";

    static StoreRef<RecruitModels> setup();
    // The counter back to 9 and the records replaced by the cards, in order.
    static void load(const Json& cards);
    static void setGodCount(double count);
    // Nothing before the first load or setGodCount.
    static std::optional<double> getGodCount();
    static void reset();
};

}  // namespace qz
