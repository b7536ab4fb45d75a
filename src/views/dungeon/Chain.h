#pragma once

#include "views/CCBView.h"

namespace qz {

// The moving chain of the elite screen: four links running left for ever, each put back behind
// the one before it when it has left.
class Chain : public CCBView {
    QZ_CLASS(Chain, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/Chain.ccbi";
    static constexpr double kSpeed = 200;
    static constexpr int kLinks = 4;
    static void registerClass();

    explicit Chain(const Json& options = Json::object());
    void Start();

private:
    void run(int link);
};

}  // namespace qz
