#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qz {

class Record;

// The ordered records of a store: a treap (a binary tree in list order, balanced by random
// priorities). Putting a record before another, taking one out and stepping to a neighbour cost a
// few rotations on average, finding a place by a predicate log n, whatever the size of the store.
// A record is held by one sequence at most, once, and knows its slot.
class RecordSequence {
public:
    using List = std::vector<std::shared_ptr<Record>>;

    RecordSequence() = default;
    ~RecordSequence() { clear(); }
    RecordSequence(const RecordSequence&) = delete;
    RecordSequence& operator=(const RecordSequence&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The holder of a held record, or null.
    const std::shared_ptr<Record>& find(const Record& record) const { return recordOf(slotOf(record)); }

    // Puts the record before `anchor` (a held record), or at the end when the anchor is null.
    void insert(const Record* anchor, std::shared_ptr<Record> record);
    // False when the record is not held.
    bool erase(const Record& record);

    // The first and the last record, or null.
    const std::shared_ptr<Record>& front() const;
    // The neighbours of a held record, or null.
    const std::shared_ptr<Record>& previous(const Record& record) const;
    const std::shared_ptr<Record>& next(const Record& record) const;
    // True when held record `a` stands before held record `b`.
    bool before(const Record& a, const Record& b) const;
    // The first record that fails `pred`, for a `pred` that holds for a prefix only; null when
    // every record passes.
    const std::shared_ptr<Record>& partitionPoint(const std::function<bool(const Record&)>& pred) const;

    // Replaces the content by the list, in its order, in linear time.
    void assign(const List& records);
    void clear();
    List list() const;

private:
    struct Slot {
        std::shared_ptr<Record> record;
        const RecordSequence* owner = nullptr;
        Slot* left = nullptr;
        Slot* right = nullptr;
        Slot* parent = nullptr;
        std::uint64_t priority = 0;
    };

    // The record's slot when this sequence holds it (the record keeps it while stored).
    Slot* slotOf(const Record& record) const;
    Slot* make(std::shared_ptr<Record> record);
    // Slots come from blocks of this sequence, so that a walk down the tree stays in few cache
    // lines; a freed one is reused (its `right` links the free ones).
    Slot* allocate();
    void release(Slot* slot);
    void rotateUp(Slot* slot);
    static const Slot* previousOf(const Slot* slot);
    static const Slot* nextOf(const Slot* slot);
    static const std::shared_ptr<Record>& recordOf(const Slot* slot);

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    Slot* free_ = nullptr;
    Slot* root_ = nullptr;
    Slot* first_ = nullptr;
    Slot* last_ = nullptr;
    std::size_t size_ = 0;
    std::uint64_t seed_ = 0x9e3779b97f4a7c15ull;  // fixed: the same work gives the same tree
};

}  // namespace qz
