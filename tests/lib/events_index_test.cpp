#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/EventsIndex.h"

namespace {

// Random inserts, overwrites and erases (absent keys included) held against a standard map. Keys
// are addresses: a run a fixed stride apart, as allocations are, a run a page apart, and scattered
// ones, which collide; the key set is small against the run, so the table grows, wraps its runs
// around the end and shifts entries back on erase many times.
TEST(EventsIndex, AgreesWithAStandardMapThroughGrowthAndErases) {
    std::vector<char> pool(std::size_t{1} << 21);
    std::vector<const void*> keys;
    std::mt19937 random(7);
    for (std::size_t i = 0; i < 128; ++i) keys.push_back(&pool[i * 48]);
    for (std::size_t i = 0; i < 128; ++i) keys.push_back(&pool[(std::size_t{1} << 20) + i * 4096]);
    for (std::size_t i = 0; i < 256; ++i) keys.push_back(&pool[16 * (8192 + random() % 57344)]);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::shuffle(keys.begin(), keys.end(), random);

    qz::EventsIndex<std::vector<int>> index;  // a value that owns memory: moves must keep it whole
    std::unordered_map<const void*, std::vector<int>> model;
    for (int step = 0; step < 20000; ++step) {
        const void* key = keys[random() % (step < 10000 ? keys.size() : 64)];
        switch (random() % 3) {
            case 0: {
                const auto [value, fresh] = index.tryEmplace(key, {step});
                const auto [expected, inserted] = model.try_emplace(key, std::vector<int>{step});
                ASSERT_EQ(fresh, inserted) << "step " << step;
                value->push_back(-step);
                expected->second.push_back(-step);
                break;
            }
            case 1:
                index.erase(key);
                model.erase(key);
                break;
            default:
                break;
        }
        ASSERT_EQ(index.size(), model.size()) << "step " << step;
        if (step % 97 == 0 || step > 19900) {
            for (const void* k : keys) {
                const auto found = model.find(k);
                const std::vector<int>* value = index.find(k);
                ASSERT_EQ(value != nullptr, found != model.end()) << "step " << step;
                if (value) {
                    ASSERT_EQ(*value, found->second) << "step " << step;
                }
            }
        }
    }
    index.clear();
    EXPECT_TRUE(index.empty());
    for (const void* k : keys) EXPECT_EQ(index.find(k), nullptr);
    EXPECT_TRUE(index.tryEmplace(keys[3], {1}).second);  // the kept table takes new entries
}

}  // namespace
