/*
 * Records sit in tree slots whose in-order walk is the list order, while a parent's priority is
 * never below its children's. New slots are linked as leaves and rotated up; a slot to be erased
 * is rotated down until it can be cut out. Each held record points back at its slot, so finding
 * its place or neighbours needs no search by value. The first and last slots are tracked by list
 * position, which rotations do not alter.
 */
#include "lib/RecordSequence.h"

#include <algorithm>

#include "lib/Error.h"
#include "lib/Record.h"

namespace qz {

// The static null lets callers return a reference even when there is no slot.
const std::shared_ptr<Record>& RecordSequence::recordOf(const Slot* slot) {
    static const std::shared_ptr<Record> none;
    return slot ? slot->record : none;
}

RecordSequence::Slot* RecordSequence::slotOf(const Record& record) const {
    auto* slot = static_cast<Slot*>(record.slot_);
    // A record held by another sequence has a slot too; the owner test makes it count as not held
    // here.
    return slot && slot->owner == this ? slot : nullptr;
}

// Both checks come before anything is allocated or linked. The slot returned is already counted in
// size_ but is not yet in the tree: the caller must link it.
RecordSequence::Slot* RecordSequence::make(std::shared_ptr<Record> record) {
    if (!record) throw Error("a store holds no null record");
    if (record->slot_) throw Error("a record is held by one store, once");
    Slot* slot = allocate();
    slot->owner = this;
    record->slot_ = slot;
    slot->record = std::move(record);
    // splitmix64: well spread priorities keep the tree balanced.
    std::uint64_t z = (seed_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    slot->priority = z ^ (z >> 31);
    ++size_;
    return slot;
}

RecordSequence::Slot* RecordSequence::allocate() {
    if (!free_) {
        // Blocks grow with the sequence: a few allocations for any size.
        const std::size_t count = std::max<std::size_t>(16, size_);
        // As a sequence grows without erasing, blocks of 16, 16, 32 and 64 slots follow, each
        // doubling the room. Existing slots never move, so pointers to them stay valid.
        blocks_.push_back(std::make_unique<Slot[]>(count));
        Slot* block = blocks_.back().get();
        // Chained from the back, so slots are handed out in ascending order of address.
        for (std::size_t i = count; i-- > 0;) {
            block[i].right = free_;
            free_ = &block[i];
        }
    }
    Slot* slot = free_;
    free_ = slot->right;
    *slot = Slot{};
    return slot;
}

// The slot must already be out of the tree and the record's slot_ cleared, since dropping the
// holder here may destroy the record.
void RecordSequence::release(Slot* slot) {
    slot->record.reset();
    slot->owner = nullptr;
    slot->left = slot->parent = nullptr;
    slot->right = free_;
    free_ = slot;
}

// Lifts the slot above its parent; the list order stays.
void RecordSequence::rotateUp(Slot* slot) {
    // The slot must have a parent. Its inner subtree lies between the two in list order, so it
    // changes sides: when a left child rises, its right subtree becomes the parent's left one.
    Slot* parent = slot->parent;
    Slot* grand = parent->parent;
    if (parent->left == slot) {
        parent->left = slot->right;
        if (slot->right) slot->right->parent = parent;
        slot->right = parent;
    } else {
        parent->right = slot->left;
        if (slot->left) slot->left->parent = parent;
        slot->left = parent;
    }
    parent->parent = slot;
    slot->parent = grand;
    if (!grand) {
        root_ = slot;
    } else if (grand->left == parent) {
        grand->left = slot;
    } else {
        grand->right = slot;
    }
}

void RecordSequence::insert(const Record* anchor, std::shared_ptr<Record> record) {
    Slot* before = anchor ? slotOf(*anchor) : nullptr;
    // Checked before make, so a wrong anchor leaves the new record unattached.
    if (anchor && !before) throw Error("a store's record is put before one it does not hold");
    Slot* slot = make(std::move(record));
    if (!root_) {
        root_ = first_ = last_ = slot;
        return;
    }
    // As a leaf right after the record that comes before it, then up by priority.
    if (!before) {
        // The last slot has no right child, so the place is free.
        last_->right = slot;
        slot->parent = last_;
        last_ = slot;
    } else if (!before->left) {
        before->left = slot;
        slot->parent = before;
        // Only this case can change the front: when the anchor has a left subtree, something
        // already stands before it.
        if (before == first_) first_ = slot;
    } else {
        // The rightmost slot of the left subtree is the anchor's direct predecessor, and its right
        // link is free.
        Slot* at = before->left;
        while (at->right) at = at->right;
        at->right = slot;
        slot->parent = at;
    }
    while (slot->parent && slot->parent->priority < slot->priority) rotateUp(slot);
}

bool RecordSequence::erase(const Record& record) {
    Slot* slot = slotOf(record);
    if (!slot) return false;
    // The ends move on while the slot is still linked, because the neighbours are found through
    // its links.
    if (slot == first_) first_ = const_cast<Slot*>(nextOf(slot));
    if (slot == last_) last_ = const_cast<Slot*>(previousOf(slot));
    // Down until it has one child at most, then out.
    while (slot->left && slot->right) rotateUp(slot->left->priority > slot->right->priority ? slot->left : slot->right);
    // Lifting the child of higher priority each time kept the order of priorities among the rest.
    // With one child at most, that child can take the slot's place directly.
    Slot* child = slot->left ? slot->left : slot->right;
    Slot* parent = slot->parent;
    if (child) child->parent = parent;
    if (!parent) {
        root_ = child;
    } else if (parent->left == slot) {
        parent->left = child;
    } else {
        parent->right = child;
    }
    --size_;
    // Must precede release, which clears the slot's pointer to the record. The record may be gone
    // after that, so the argument is not used again.
    slot->record->slot_ = nullptr;
    release(slot);
    return true;
}

// The predecessor is the rightmost slot of the left subtree, or else the nearest ancestor reached
// from its right side. For the first slot the climb passes the root and gives null.
const RecordSequence::Slot* RecordSequence::previousOf(const Slot* slot) {
    if (slot->left) {
        slot = slot->left;
        while (slot->right) slot = slot->right;
        return slot;
    }
    while (slot->parent && slot->parent->left == slot) slot = slot->parent;
    return slot->parent;
}

// The mirror image of previousOf; null after the last slot.
const RecordSequence::Slot* RecordSequence::nextOf(const Slot* slot) {
    if (slot->right) {
        slot = slot->right;
        while (slot->left) slot = slot->left;
        return slot;
    }
    while (slot->parent && slot->parent->right == slot) slot = slot->parent;
    return slot->parent;
}

const std::shared_ptr<Record>& RecordSequence::front() const {
    return recordOf(first_);
}

const std::shared_ptr<Record>& RecordSequence::previous(const Record& record) const {
    const Slot* slot = slotOf(record);
    // Null stands both for a record that is not held and for one with nothing before it.
    return recordOf(slot ? previousOf(slot) : nullptr);
}

const std::shared_ptr<Record>& RecordSequence::next(const Record& record) const {
    const Slot* slot = slotOf(record);
    return recordOf(slot ? nextOf(slot) : nullptr);
}

bool RecordSequence::before(const Record& a, const Record& b) const {
    const Slot* x = slotOf(a);
    const Slot* y = slotOf(b);
    if (!x || !y) throw Error("a store compares the places of records it does not hold");
    if (x == y) return false;
    // The paths from the root: where they part, the left branch comes first.
    auto path = [](const Slot* slot) {
        std::vector<const Slot*> out;
        for (; slot; slot = slot->parent) out.push_back(slot);
        return std::vector<const Slot*>(out.rbegin(), out.rend());
    };
    const auto px = path(x);
    const auto py = path(y);
    // Both paths start at the root, so they share at least one slot and the parents read below
    // exist. With root B, left A and right C, the paths B-A and B-C part at index 1, and A is a
    // left child, so A comes before C.
    std::size_t i = 0;
    while (i < px.size() && i < py.size() && px[i] == py[i]) ++i;
    if (i == px.size()) return py[i]->parent->right == py[i];  // x is an ancestor of y
    if (i == py.size()) return px[i]->parent->left == px[i];   // y is an ancestor of x
    return px[i]->parent->left == px[i];
}

// A passing record sends the search right; a failing one becomes the candidate and sends it left
// for an earlier one. For 1, 3, 5, 7 and "below 4", 3 passes, 7 and 5 fail, and the result is 5.
const std::shared_ptr<Record>& RecordSequence::partitionPoint(const std::function<bool(const Record&)>& pred) const {
    const Slot* result = nullptr;
    for (const Slot* slot = root_; slot;) {
        if (pred(*slot->record)) {
            slot = slot->right;
        } else {
            result = slot;
            slot = slot->left;
        }
    }
    return recordOf(result);
}

void RecordSequence::assign(const List& records) {
    // Clearing first also frees the records' slot links, so a reordered list of the same records
    // can be put back.
    clear();
    // The tree of the priorities in one pass (a Cartesian tree): the right spine is on the stack.
    std::vector<Slot*> spine;
    try {
        for (const auto& record : records) {
            Slot* slot = make(record);
            Slot* last = nullptr;
            // Slots of lower priority come earlier in the list, so they belong to the new slot's
            // left; the last one popped heads them. Priorities 5, 3, 8: 8 pops 3, then 5, and
            // takes 5 as its left child, with 3 still to the right of 5.
            while (!spine.empty() && spine.back()->priority < slot->priority) {
                last = spine.back();
                spine.pop_back();
            }
            slot->left = last;
            if (last) last->parent = slot;
            if (!spine.empty()) {
                // Replaces the link to the popped part, which now hangs below the new slot.
                spine.back()->right = slot;
                slot->parent = spine.back();
            }
            spine.push_back(slot);
        }
    } catch (...) {
        clear();
        throw;
    }
    if (spine.empty()) return;
    // The bottom of the stack has the highest priority and is the root; the top is the record
    // added last.
    root_ = spine.front();
    root_->parent = nullptr;
    last_ = spine.back();
    first_ = root_;
    while (first_->left) first_ = first_->left;
}

void RecordSequence::clear() {
    // An explicit stack instead of recursion, so the depth of the tree does not weigh on the call
    // stack.
    std::vector<Slot*> pending;
    if (root_) pending.push_back(root_);
    root_ = first_ = last_ = nullptr;
    size_ = 0;
    while (!pending.empty()) {
        Slot* slot = pending.back();
        pending.pop_back();
        if (slot->left) pending.push_back(slot->left);
        if (slot->right) pending.push_back(slot->right);
        // A record that outlives the sequence must not keep a pointer into the blocks freed below,
        // so its link goes before its holder does.
        slot->record->slot_ = nullptr;
        slot->record.reset();
    }
    // The free list runs through the blocks and has to be dropped along with them.
    free_ = nullptr;
    blocks_.clear();
}

// The copy shares ownership, so it stays valid while the sequence changes.
RecordSequence::List RecordSequence::list() const {
    List out;
    out.reserve(size());
    for (const Slot* slot = first_; slot; slot = nextOf(slot)) out.push_back(slot->record);
    return out;
}

}  // namespace qz
