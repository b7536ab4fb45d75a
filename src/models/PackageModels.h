#pragma once

#include "lib/Model.h"

namespace qz {

// The award packages: level, login, sign-in and online awards with what was claimed, and the
// app-wide prompt of the package button. Class fields only; the events go on the store.
class PackageModels : public Model<PackageModels> {
public:
    static constexpr const char* kClassName = "PackageModels";

    // Award status of level and login rows.
    static constexpr int kCanGet = 0;
    static constexpr int kLocked = 1;
    static constexpr int kClaimed = 2;

    static StoreRef<PackageModels> setup();
    // The lists from the tables, ROLE.openAwardUI and the "role_level_up" listener (kept once).
    static void load();
    static void getData();
    static bool isNeedPrompt();
    static bool haveLogin();
    static bool haveLevel();
    static bool haveSign();
    static Json getLevel(const Json& rowId);
    static void levelCountMinus();
    static void loginCountMinus();
    static void signIn();
    static Json getOnlineAward();
    static void setOnlineNum(double n);
    static Json getFirstLevelAwardCanGet();
    static Json getFirstLoginAwardCanGet();
    // The screens store a claim reply's `isSign` and `signNum` here.
    static void setSign(const Json& isSign, const Json& signNum);

    static const Json& levelAward();
    static const Json& loginAward();
    static const Json& signAward();
    static int levelCount();
    static int loginCount();
    static double onlineNum();
    static const Json& data();
    static void reset();

private:
    static void apply(const Json& reply);
    static void onLevelUp(double level);
    static void prompt();
};

}  // namespace qz
