#include "lib/RecordSequence.h"

#include "lib/Error.h"
#include "lib/Record.h"

namespace qz {

RecordSequence::~RecordSequence() = default;

void RecordSequence::pull(Slot* slot) {
    slot->size = 1 + sizeOf(slot->left) + sizeOf(slot->right);
    if (slot->left) slot->left->parent = slot;
    if (slot->right) slot->right->parent = slot;
}

RecordSequence::Slot* RecordSequence::merge(Slot* a, Slot* b) {
    if (!a) return b;
    if (!b) return a;
    if (a->priority > b->priority) {
        a->right = merge(a->right, b);
        pull(a);
        return a;
    }
    b->left = merge(a, b->left);
    pull(b);
    return b;
}

void RecordSequence::split(Slot* tree, std::size_t count, Slot*& first, Slot*& rest) {
    if (!tree) {
        first = rest = nullptr;
        return;
    }
    if (sizeOf(tree->left) < count) {
        split(tree->right, count - sizeOf(tree->left) - 1, tree->right, rest);
        pull(tree);
        first = tree;
    } else {
        split(tree->left, count, first, tree->left);
        pull(tree);
        rest = tree;
    }
}

RecordSequence::Slot* RecordSequence::make(std::shared_ptr<Record> record) {
    if (!record) throw Error("a store holds no null record");
    const Record* key = record.get();
    auto slot = std::make_unique<Slot>();
    slot->record = std::move(record);
    // splitmix64: well spread priorities keep the tree balanced.
    std::uint64_t z = (seed_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    slot->priority = z ^ (z >> 31);
    const auto [at, added] = slots_.emplace(key, std::move(slot));
    if (!added) throw Error("a record is held once in a store");
    return at->second.get();
}

void RecordSequence::insert(std::size_t position, std::shared_ptr<Record> record) {
    if (position > size()) position = size();
    Slot* slot = make(std::move(record));
    Slot* first = nullptr;
    Slot* rest = nullptr;
    split(root_, position, first, rest);
    root_ = merge(merge(first, slot), rest);
    root_->parent = nullptr;
}

bool RecordSequence::erase(const Record& record) {
    const auto found = slots_.find(&record);
    if (found == slots_.end()) return false;
    Slot* slot = found->second.get();
    Slot* parent = slot->parent;
    Slot* joined = merge(slot->left, slot->right);
    if (joined) joined->parent = parent;
    if (!parent) {
        root_ = joined;
    } else if (parent->left == slot) {
        parent->left = joined;
    } else {
        parent->right = joined;
    }
    for (Slot* up = parent; up; up = up->parent) up->size = 1 + sizeOf(up->left) + sizeOf(up->right);
    slots_.erase(found);
    return true;
}

std::size_t RecordSequence::position(const Record& record) const {
    const auto found = slots_.find(&record);
    if (found == slots_.end()) return npos;
    const Slot* slot = found->second.get();
    std::size_t index = sizeOf(slot->left);
    for (; slot->parent; slot = slot->parent) {
        if (slot == slot->parent->right) index += sizeOf(slot->parent->left) + 1;
    }
    return index;
}

const std::shared_ptr<Record>& RecordSequence::at(std::size_t position) const {
    if (position >= size()) throw Error("a store position past its end");
    const Slot* slot = root_;
    for (;;) {
        const std::size_t left = sizeOf(slot->left);
        if (position == left) return slot->record;
        if (position < left) {
            slot = slot->left;
        } else {
            position -= left + 1;
            slot = slot->right;
        }
    }
}

std::size_t RecordSequence::partitionPoint(const std::function<bool(const Record&)>& pred) const {
    std::size_t result = size();
    std::size_t base = 0;
    for (const Slot* slot = root_; slot;) {
        if (pred(*slot->record)) {
            base += sizeOf(slot->left) + 1;
            slot = slot->right;
        } else {
            result = base + sizeOf(slot->left);
            slot = slot->left;
        }
    }
    return result;
}

std::size_t RecordSequence::fix(Slot* slot) {
    if (!slot) return 0;
    slot->size = 1 + fix(slot->left) + fix(slot->right);
    if (slot->left) slot->left->parent = slot;
    if (slot->right) slot->right->parent = slot;
    return slot->size;
}

void RecordSequence::assign(const List& records) {
    clear();
    slots_.reserve(records.size());
    // The tree of the priorities in one pass (a Cartesian tree): the right spine is on the stack.
    std::vector<Slot*> spine;
    try {
        for (const auto& record : records) {
            Slot* slot = make(record);
            Slot* last = nullptr;
            while (!spine.empty() && spine.back()->priority < slot->priority) {
                last = spine.back();
                spine.pop_back();
            }
            slot->left = last;
            if (!spine.empty()) spine.back()->right = slot;
            spine.push_back(slot);
        }
    } catch (...) {
        clear();
        throw;
    }
    root_ = spine.empty() ? nullptr : spine.front();
    fix(root_);
    if (root_) root_->parent = nullptr;
}

void RecordSequence::clear() {
    root_ = nullptr;
    slots_.clear();
}

void RecordSequence::collect(const Slot* slot, List& out) {
    if (!slot) return;
    collect(slot->left, out);
    out.push_back(slot->record);
    collect(slot->right, out);
}

RecordSequence::List RecordSequence::list() const {
    List out;
    out.reserve(size());
    collect(root_, out);
    return out;
}

}  // namespace qz
