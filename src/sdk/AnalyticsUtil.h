#pragma once

#include "lib/Error.h"

namespace qz {

// Events for the native analytics class AnalyticsUtil. Every argument goes as text; on Android
// each event is a static method of ANDROID_PACKAGE + "/AnalyticsUtil", on iOS a class method with
// named arguments, and on any other platform nothing is sent.
class AnalyticsUtil {
public:
    // Android only.
    static void reportError(const Json& text);
    // A missing level id is reported as "0".
    static void startLevel(const Json& levelId = nullptr);
    static void finishLevel(const Json& levelId = nullptr);
    static void failLevel(const Json& levelId = nullptr);
    static void buy(const Json& itemId, const Json& amount, const Json& price);
    static void use(const Json& itemId, const Json& amount, const Json& price);
    static void pay(const Json& realAmount, const Json& channelId, const Json& gold);
};

}  // namespace qz
