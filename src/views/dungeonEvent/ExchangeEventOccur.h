#pragma once

#include "views/ViewStatic.h"
#include "views/dungeonEvent/EventOccur.h"

namespace qz {

// The exchange: an item the bag holds, or its gold price, for the offered item. The server settles
// what the player gives; the window only asks first when the bag lacks the item.
class ExchangeEventOccur : public ViewStatic<ExchangeEventOccur, EventOccur> {
    QZ_CLASS(ExchangeEventOccur, EventOccur)

    static constexpr const char* kLayout = "ccb/views/dungeonEvent/ExchangeEventOccur.ccbi";
    static constexpr int kFigure = 180135;
    static constexpr const char* kInsteadQuestion = "你没有%s，是否花费%d金币\n代替？";

    explicit ExchangeEventOccur(const Json& options = Json::object());

    void exchange();
    void giveMoney();

    // The offer: {money, need, have}; empty when the row is missing.
    const Json& offer() const { return offer_; }

private:
    void send();

    Json offer_ = Json::object();
    bool sent_ = false;
};

}  // namespace qz
