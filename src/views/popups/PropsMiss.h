#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qz {

// The test before spending: when the role lacks what an action needs, offers to buy the
// difference from the item shop (or, for gold, to recharge) and runs the continuation once the
// need is met.
class PropsMiss {
public:
    using Done = std::function<void()>;

    // What the bag store lends (use and canUse of NatureModels); empty hooks are logged.
    struct Hooks {
        std::function<void(int itemId, std::int64_t count)> use;
        // Whether the bag's stack of the item can be used; nothing when the bag has no stack.
        std::function<std::optional<bool>(int itemId)> canUse;
    };
    static Hooks& hooks();

    static void power(double need, Done done = {});
    static void physical(double need, Done done = {});
    static void reiki(double need, Done done = {});
    static void animalCoin(double need, Done done = {});
    static void coin(double need, Done done = {});
    static void gold(double need, Done done = {});
    static void shot(double need, Done done = {});
    // The silver-pack purchase for that amount of silver.
    static void buyCoin(double amount, int shopRow, const std::string& question, Done done = {});
    // The item purchase for that amount of the resource the item gives.
    static void base(double amount, int shopRow, int itemId, const std::string& question, Done done = {});

    // Gold for n more units when num were bought: the sum of n rising prices.
    static std::int64_t cost(std::int64_t price, std::int64_t addMoney, std::int64_t num, std::int64_t n);

private:
    static void resource(const char* field, double need, int shopRow, int itemId, const char* question, Done done);
};

}  // namespace qz
