#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "views/fight/LifeSlot.h"

namespace qz::fight {
namespace {

// A token must die with its owner and stay dead when the slot serves a new owner.
TEST(LifeSlotTest, TokensDieWithTheirOwnerAndStayDeadWhenTheSlotIsReused) {
    auto first = std::make_unique<LifeSlot>();
    const LifeSlot::Token old = first->token();
    EXPECT_TRUE(old.alive());
    first->end();
    EXPECT_FALSE(old.alive());
    first.reset();  // ending again on destruction changes nothing
    EXPECT_FALSE(old.alive());

    LifeSlot second;
    EXPECT_EQ(second.token().slot, old.slot);
    EXPECT_TRUE(second.token().alive());
    EXPECT_FALSE(old.alive());
    LifeSlot third;
    EXPECT_NE(third.token().slot, second.token().slot);
    EXPECT_TRUE(third.token().alive());
}

// What lets a delay capture a pointer and a token without allocating.
static_assert(std::is_trivially_copyable_v<LifeSlot::Token> && sizeof(LifeSlot::Token) <= sizeof(void*));

}  // namespace
}  // namespace qz::fight
