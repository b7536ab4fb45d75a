#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// The members of a JSON object: one contiguous array of (name, value) kept sorted by name with
// `Compare`, so iteration, text and comparison are those of a std::map while a lookup is a binary
// search and walking or freeing the members touches one block. Members mostly come in name order
// (the schema's records, the encoder's objects), so an insertion that sorts last is an append.
//
// Unlike a std::map, any insertion or erasure moves members: a reference, pointer or iterator into
// the object is good only until the next change to that object (look it up again after).
template <class Key, class T, class Compare = std::less<>, class Allocator = std::allocator<std::pair<const Key, T>>>
class JsonObjectMap {
    using Items = std::vector<std::pair<const Key, T>, Allocator>;

public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = std::pair<const Key, T>;
    using key_compare = Compare;
    using allocator_type = Allocator;
    using size_type = typename Items::size_type;
    using difference_type = typename Items::difference_type;
    using reference = value_type&;
    using const_reference = const value_type&;
    using pointer = typename Items::pointer;
    using const_pointer = typename Items::const_pointer;
    using iterator = typename Items::iterator;
    using const_iterator = typename Items::const_iterator;
    using reverse_iterator = typename Items::reverse_iterator;
    using const_reverse_iterator = typename Items::const_reverse_iterator;

    JsonObjectMap() = default;
    explicit JsonObjectMap(const Allocator& alloc) : items_(alloc) {}
    // Of equal keys the first is kept, as std::map's range constructor does.
    template <class It>
    JsonObjectMap(It first, It last, const Allocator& alloc = Allocator()) : items_(alloc) {
        insert(first, last);
    }
    JsonObjectMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
        : JsonObjectMap(init.begin(), init.end(), alloc) {}

    JsonObjectMap(const JsonObjectMap&) = default;
    JsonObjectMap(JsonObjectMap&&) noexcept = default;
    // The vector's own copy assignment would assign members, which a const name cannot take.
    JsonObjectMap& operator=(const JsonObjectMap& other) {
        if (this != &other) {
            Items copy(other.items_);
            items_.swap(copy);
        }
        return *this;
    }
    JsonObjectMap& operator=(JsonObjectMap&&) noexcept = default;
    ~JsonObjectMap() = default;

    allocator_type get_allocator() const { return items_.get_allocator(); }
    key_compare key_comp() const { return key_compare(); }

    iterator begin() noexcept { return items_.begin(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator cbegin() const noexcept { return items_.cbegin(); }
    iterator end() noexcept { return items_.end(); }
    const_iterator end() const noexcept { return items_.end(); }
    const_iterator cend() const noexcept { return items_.cend(); }
    reverse_iterator rbegin() noexcept { return items_.rbegin(); }
    const_reverse_iterator rbegin() const noexcept { return items_.rbegin(); }
    reverse_iterator rend() noexcept { return items_.rend(); }
    const_reverse_iterator rend() const noexcept { return items_.rend(); }

    bool empty() const noexcept { return items_.empty(); }
    size_type size() const noexcept { return items_.size(); }
    size_type max_size() const noexcept { return items_.max_size(); }
    size_type capacity() const noexcept { return items_.capacity(); }
    void reserve(size_type count) {
        if (count > items_.capacity()) relocate(count);
    }
    void clear() noexcept { items_.clear(); }
    void swap(JsonObjectMap& other) noexcept { items_.swap(other.items_); }
    friend void swap(JsonObjectMap& a, JsonObjectMap& b) noexcept { a.swap(b); }

    template <class K>
    iterator lower_bound(const K& key) {
        return begin() + lowerIndex(key);
    }
    template <class K>
    const_iterator lower_bound(const K& key) const {
        return begin() + lowerIndex(key);
    }
    template <class K>
    iterator find(const K& key) {
        return begin() + findIndex(key);
    }
    template <class K>
    const_iterator find(const K& key) const {
        return begin() + findIndex(key);
    }
    template <class K>
    size_type count(const K& key) const {
        return findIndex(key) != size() ? 1 : 0;
    }
    template <class K>
    bool contains(const K& key) const {
        return findIndex(key) != size();
    }

    template <class K>
    T& at(const K& key) {
        const size_type i = findIndex(key);
        if (i == size()) throw std::out_of_range("key not found");
        return items_[i].second;
    }
    template <class K>
    const T& at(const K& key) const {
        const size_type i = findIndex(key);
        if (i == size()) throw std::out_of_range("key not found");
        return items_[i].second;
    }

    T& operator[](const key_type& key) { return try_emplace(key).first->second; }
    T& operator[](key_type&& key) { return try_emplace(std::move(key)).first->second; }

    template <class K, class... Args>
    requires(!std::is_convertible_v<K, const_iterator>) std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
        const size_type i = lowerIndex(key);
        if (i != size() && !less(key, items_[i].first)) return {begin() + i, false};
        return {place(i, std::forward<K>(key), std::forward<Args>(args)...), true};
    }
    template <class K, class... Args>
    iterator try_emplace(const_iterator hint, K&& key, Args&&... args) {
        const size_type i = hintIndex(hint, key);
        if (i != size() && !less(key, items_[i].first)) return begin() + i;
        return place(i, std::forward<K>(key), std::forward<Args>(args)...);
    }

    // A member from a name and a value, or from one pair; nothing happens when the name is there.
    template <class K, class V>
    std::pair<iterator, bool> emplace(K&& key, V&& value) {
        return try_emplace(std::forward<K>(key), std::forward<V>(value));
    }
    template <class P>
    std::pair<iterator, bool> emplace(P&& member) {
        return try_emplace(std::get<0>(std::forward<P>(member)), std::get<1>(std::forward<P>(member)));
    }
    template <class K, class V>
    iterator emplace_hint(const_iterator hint, K&& key, V&& value) {
        return try_emplace(hint, std::forward<K>(key), std::forward<V>(value));
    }

    std::pair<iterator, bool> insert(const value_type& member) { return try_emplace(member.first, member.second); }
    std::pair<iterator, bool> insert(value_type&& member) {
        return try_emplace(member.first, std::move(member.second));
    }
    iterator insert(const_iterator hint, const value_type& member) {
        return try_emplace(hint, member.first, member.second);
    }
    iterator insert(const_iterator hint, value_type&& member) {
        return try_emplace(hint, member.first, std::move(member.second));
    }
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) try_emplace(end(), first->first, first->second);
    }
    void insert(std::initializer_list<value_type> init) { insert(init.begin(), init.end()); }

    template <class K, class V>
    std::pair<iterator, bool> insert_or_assign(K&& key, V&& value) {
        auto [at, made] = try_emplace(std::forward<K>(key), std::forward<V>(value));
        if (!made) at->second = std::forward<V>(value);
        return {at, made};
    }

    iterator erase(const_iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator pos) { return erase(const_iterator(pos), std::next(const_iterator(pos))); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = static_cast<size_type>(first - cbegin());
        const auto gap = static_cast<size_type>(last - first);
        if (gap == 0) return begin() + from;
        for (size_type i = from; i + gap < size(); ++i) reseat(i, items_[i + gap]);
        for (size_type i = 0; i < gap; ++i) items_.pop_back();
        return begin() + from;
    }
    template <class K>
    requires(!std::is_convertible_v<K, const_iterator>) size_type erase(const K& key) {
        const size_type i = findIndex(key);
        if (i == size()) return 0;
        erase(cbegin() + static_cast<difference_type>(i));
        return 1;
    }

    // Replaces the members with `members`, given in any order; of equal keys the last given wins
    // (as a series of assignments would), and `lost` is called with each value that lost.
    // `members` is left holding moved-from pairs.
    template <class Lost>
    void assign_members(std::span<std::pair<Key, T>> members, Lost&& lost) {
        const auto before = [](const auto& a, const auto& b) { return less(a.first, b.first); };
        // Members read from a writer that sorts them need no sort; equal neighbours count as unsorted.
        const bool sorted = std::adjacent_find(members.begin(), members.end(), [&](const auto& a, const auto& b) {
                                return !before(a, b);
                            }) == members.end();
        if (!sorted) std::stable_sort(members.begin(), members.end(), before);
        items_.clear();
        reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i + 1 < members.size() && !before(members[i], members[i + 1])) {
                lost(std::move(members[i].second));
                continue;
            }
            items_.emplace_back(std::move(members[i].first), std::move(members[i].second));
        }
    }
    void assign_members(std::span<std::pair<Key, T>> members) {
        assign_members(members, [](T&&) {});
    }

    friend bool operator==(const JsonObjectMap& a, const JsonObjectMap& b) { return a.items_ == b.items_; }
    friend auto operator<=>(const JsonObjectMap& a, const JsonObjectMap& b) { return a.items_ <=> b.items_; }

private:
    template <class A, class B>
    static bool less(const A& a, const B& b) {
        return Compare()(a, b);
    }

    template <class K>
    size_type lowerIndex(const K& key) const {
        // The common append: a key past the last.
        if (items_.empty() || less(items_.back().first, key)) return size();
        const auto at = std::partition_point(items_.begin(), items_.end(),
                                             [&](const value_type& member) { return less(member.first, key); });
        return static_cast<size_type>(at - items_.begin());
    }
    template <class K>
    size_type findIndex(const K& key) const {
        const size_type i = lowerIndex(key);
        return i != size() && !less(key, items_[i].first) ? i : size();
    }
    // Where `key` goes: at `hint` when it sorts between its neighbours, else by search.
    template <class K>
    size_type hintIndex(const_iterator hint, const K& key) const {
        const auto i = static_cast<size_type>(hint - items_.begin());
        if ((i == 0 || less(items_[i - 1].first, key)) && (i == size() || !less(items_[i].first, key))) return i;
        return lowerIndex(key);
    }

    // A new member at index `i`, the ones from there on moved one place up.
    template <class K, class... Args>
    iterator place(size_type i, K&& key, Args&&... args) {
        if (items_.size() == items_.capacity()) relocate(std::max<size_type>(4, 2 * items_.capacity()));
        if (i == size()) {
            items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                                std::forward_as_tuple(std::forward<Args>(args)...));
            return end() - 1;
        }
        // Built before anything moves, so a throwing constructor leaves the object as it was.
        Key name(std::forward<K>(key));
        T value(std::forward<Args>(args)...);
        items_.emplace_back(items_.back().first, std::move(items_.back().second));
        for (size_type j = size() - 2; j > i; --j) reseat(j, items_[j - 1]);
        std::destroy_at(&items_[i]);
        std::construct_at(&items_[i], std::move(name), std::move(value));
        return begin() + static_cast<difference_type>(i);
    }

    // Member `i` becomes `from`'s name and value. The name is const, so it is copied (short names,
    // the usual ones, copy without allocating); the value is moved.
    void reseat(size_type i, value_type& from) {
        std::destroy_at(&items_[i]);
        std::construct_at(&items_[i], from.first, std::move(from.second));
    }

    // The vector would copy members when it grows (a pair with a const name does not move without
    // throwing), and a copy of a value is a deep copy: the members move to new room here instead.
    void relocate(size_type room) {
        Items bigger(items_.get_allocator());
        bigger.reserve(room);
        for (value_type& member : items_) bigger.emplace_back(member.first, std::move(member.second));
        items_.swap(bigger);
    }

    Items items_;
};

}  // namespace platform
