/*
 * Table tests of the version comparison that sends a client to the store, and of the checks on
 * version numbers and archive names that the server supplies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/PatchCheck.h"
#include "update/Updater.h"

namespace {

TEST(UpdateVersionCheck, CheckBigVerUpdateComparesFirstThenSecondNumber) {
    struct Case {
        std::string client, server;
        bool store;
    };
    // The third number never decides. 0.10 is above 0.1 because 10 is compared with 1 as whole
    // numbers, and a lone "1" ranks below "1.1". An empty or unreadable version on either side
    // gives false.
    const std::vector<Case> cases = {
        {"0.1.10", "0.1.12", false}, {"0.1.10", "0.2.0", true},   {"0.1.10", "1.0.0", true},
        {"1.1.0", "0.3.0", false},  // first number first: an older major never sends to the store
        {"0.2.5", "0.1.9", false},   {"0.1.10", "0.1.10", false}, {"0.1.10", "0.10.0", true},
        {"1", "1.1", true},          {"0.1", "", false},          {"", "0.0.1", false},
        {"0.1.10", "0.x.3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qz::checkBigVerUpdate(c.client, c.server), c.store) << c.client << " -> " << c.server;
    }
}

// Dots are allowed only between digits in a version. An archive may not be called
// UserDefault.json, the name of the key-value store's file.
TEST(UpdateVersionCheck, PathValuesOfTheServer) {
    for (const char* good : {"0", "0.1.11", "10.20.300"}) EXPECT_TRUE(qz::PatchCheck::isVersionNo(good)) << good;
    for (const char* bad : {"", ".", "..", "0..1", ".1", "1.", "0.1/..", "0.1.a", " 0.1", "0,1"}) {
        EXPECT_FALSE(qz::PatchCheck::isVersionNo(bad)) << bad;
    }
    for (const char* good : {"0.1.11.zip", "patch_2-b.zip"}) EXPECT_TRUE(qz::PatchCheck::isArchiveName(good));
    for (const char* bad : {"", ".", "..", "a b.zip", "a?x=1", "UserDefault.json", "a\\b.zip"}) {
        EXPECT_FALSE(qz::PatchCheck::isArchiveName(bad)) << bad;
    }
}

}  // namespace
