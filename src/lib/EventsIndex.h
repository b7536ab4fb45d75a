#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace qz {

// A map from an object's address (never null) to a small value, in one flat table: the event
// lists' per-callback and per-object indexes, where a node per entry would cost an allocation on
// each bind and a free on each unbind. Open addressing with linear probing; an erase shifts the
// entries after it back, so there are no tombstones and a lookup stops at the first empty slot.
// Any insert may move the values: a pointer from find() holds until the next tryEmplace().
template <class V>
class EventsIndex {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    V* find(const void* key) {
        if (size_ == 0) return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (!slots_[i].key) return nullptr;
        }
    }
    const V* find(const void* key) const { return const_cast<EventsIndex*>(this)->find(key); }

    // The key's value, `value` when the key was missing (then the flag is true).
    std::pair<V*, bool> tryEmplace(const void* key, V value) {
        if ((size_ + 1) * 2 > capacity()) grow();
        std::size_t i = home(key);
        for (; slots_[i].key; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return {&slots_[i].value, false};
        }
        slots_[i].key = key;
        slots_[i].value = std::move(value);
        ++size_;
        return {&slots_[i].value, true};
    }

    void erase(const void* key) {
        if (size_ == 0) return;
        std::size_t hole = home(key);
        while (slots_[hole].key != key) {
            if (!slots_[hole].key) return;
            hole = (hole + 1) & mask_;
        }
        // Each later entry of the run moves into the hole unless its home lies after the hole.
        for (std::size_t i = (hole + 1) & mask_; slots_[i].key; i = (i + 1) & mask_) {
            const std::size_t h = home(slots_[i].key);
            const bool stays = hole <= i ? (hole < h && h <= i) : (hole < h || h <= i);
            if (stays) continue;
            slots_[hole] = std::move(slots_[i]);
            hole = i;
        }
        slots_[hole] = Slot{};
        --size_;
    }

    // Empties the index and frees its table: clearing costs what the entries cost, never what
    // the table once grew to.
    void clear() {
        slots_.reset();
        mask_ = 0;
        size_ = 0;
    }

    // Room for n entries without growing.
    void reserve(std::size_t n) {
        std::size_t wanted = 8;
        while (wanted < n * 2) wanted *= 2;
        if (wanted > capacity()) rehash(wanted);
    }

private:
    struct Slot {
        const void* key = nullptr;  // null: empty
        V value{};
    };

    std::size_t capacity() const { return slots_ ? mask_ + 1 : 0; }

    // Neighbouring addresses (objects allocated one after another) get neighbouring slots, so that
    // binding and unbinding in the order things were made walks the table rather than jumping
    // about it; the address bits above the table's size are folded in, so that strides spread.
    std::size_t home(const void* key) const {
        const std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 4;
        return static_cast<std::size_t>(x ^ (x >> bits_) ^ (x >> (2 * bits_))) & mask_;
    }

    void grow() { rehash(capacity() ? capacity() * 2 : 8); }

    void rehash(std::size_t next) {
        const std::size_t old = capacity();
        std::unique_ptr<Slot[]> slots = std::move(slots_);
        slots_ = std::make_unique<Slot[]>(next);
        mask_ = next - 1;
        bits_ = 0;
        for (std::size_t c = next; c > 1; c >>= 1) ++bits_;
        size_ = 0;
        for (std::size_t i = 0; i < old; ++i) {
            if (slots[i].key) tryEmplace(slots[i].key, std::move(slots[i].value));
        }
    }

    std::unique_ptr<Slot[]> slots_;
    std::size_t mask_ = 0;
    unsigned bits_ = 0;  // log2 of the capacity
    std::size_t size_ = 0;
};

}  // namespace qz
