#pragma once

#include <cstdint>

namespace qz::fight {

// An owner's liveness that a callback can check without holding shared state: a slot in a table of
// this thread's, and a token of the slot's generation. A token is two numbers, so a callback that
// captures it and a pointer still fits in a std::function without allocating (a weak_ptr does not).
// The owner and the callbacks that check its tokens run on one thread (a fight and its view do).
class LifeSlot {
public:
    class Token {
    public:
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;
        // False once the slot's owner ended or is gone.
        bool alive() const;
    };

    LifeSlot();
    ~LifeSlot();
    LifeSlot(const LifeSlot&) = delete;
    LifeSlot& operator=(const LifeSlot&) = delete;

    Token token() const { return token_; }
    // Every token taken so far reads dead from now on; once only.
    void end();

private:
    Token token_;
    bool ended_ = false;
};

}  // namespace qz::fight
