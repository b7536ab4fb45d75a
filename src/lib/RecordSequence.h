#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qz {

class Record;

// The ordered records of a store: a balanced tree over positions (a treap with subtree sizes), so
// that putting a record at a place, taking one out and finding where one stands each cost log n,
// whatever the size of the store. Each record is held at most once.
class RecordSequence {
public:
    using List = std::vector<std::shared_ptr<Record>>;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    RecordSequence() = default;
    ~RecordSequence();
    RecordSequence(const RecordSequence&) = delete;
    RecordSequence& operator=(const RecordSequence&) = delete;

    std::size_t size() const { return root_ ? root_->size : 0; }
    bool empty() const { return !root_; }

    // Puts the record before the one at `position` (at the end for size()).
    void insert(std::size_t position, std::shared_ptr<Record> record);
    // False when the record is not held.
    bool erase(const Record& record);
    // Where the record stands, or npos.
    std::size_t position(const Record& record) const;
    const std::shared_ptr<Record>& at(std::size_t position) const;
    // The first position whose record fails `pred`, for a `pred` that holds for a prefix only.
    std::size_t partitionPoint(const std::function<bool(const Record&)>& pred) const;

    // Replaces the content by the list, in its order, in linear time.
    void assign(const List& records);
    void clear();
    List list() const;

private:
    struct Slot {
        std::shared_ptr<Record> record;
        Slot* left = nullptr;
        Slot* right = nullptr;
        Slot* parent = nullptr;
        std::size_t size = 1;
        std::uint64_t priority = 0;
    };

    static std::size_t sizeOf(const Slot* slot) { return slot ? slot->size : 0; }
    static void pull(Slot* slot);
    static Slot* merge(Slot* a, Slot* b);
    static void split(Slot* tree, std::size_t count, Slot*& first, Slot*& rest);
    static std::size_t fix(Slot* slot);
    static void collect(const Slot* slot, List& out);
    Slot* make(std::shared_ptr<Record> record);

    Slot* root_ = nullptr;
    std::unordered_map<const Record*, std::unique_ptr<Slot>> slots_;
    std::uint64_t seed_ = 0x9e3779b97f4a7c15ull;  // fixed: the same work gives the same tree
};

}  // namespace qz
