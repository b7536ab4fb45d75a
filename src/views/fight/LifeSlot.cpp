/*
 * Two vectors per thread hold each slot's current generation and the slots free for reuse. An
 * owner copies its slot's generation into its token, and ending raises the stored one, so earlier
 * copies stop matching.
 */
#include "views/fight/LifeSlot.h"

#include <vector>

namespace qz::fight {

namespace {

class Slots {
public:
    std::vector<std::uint32_t> generation;
    std::vector<std::uint32_t> unused;
};

Slots& slots() {
    thread_local Slots table;
    return table;
}

}  // namespace

bool LifeSlot::Token::alive() const {
    const Slots& s = slots();
    return slot < s.generation.size() && s.generation[slot] == generation;
}

LifeSlot::LifeSlot() {
    Slots& s = slots();
    if (s.unused.empty()) {
        token_.slot = static_cast<std::uint32_t>(s.generation.size());
        s.generation.push_back(0);
    } else {
        token_.slot = s.unused.back();
        s.unused.pop_back();
    }
    token_.generation = s.generation[token_.slot];
}

LifeSlot::~LifeSlot() {
    end();
}

void LifeSlot::end() {
    // The destructor comes here too; a second pass would list the slot as unused twice and give it
    // to two owners.
    if (ended_) return;
    ended_ = true;
    Slots& s = slots();
    ++s.generation[token_.slot];  // the slot's next owner starts at a generation no old token has
    s.unused.push_back(token_.slot);
}

}  // namespace qz::fight
