// BasicDict: the bencode dictionary, a map from byte-string keys to values
// (vvv::Dict is BasicDict<Value>, see value.h).
//
// The entries sit in one vector sorted by key in ascending unsigned-byte order
// (std::string's own order, the bencode key order), so iteration is in
// encoding order, a lookup is a binary search and a whole dict costs one
// allocation besides its keys and values. The interface is std::map's where
// the code base uses it, with the same semantics: lookups take a string_view;
// emplace and try_emplace leave an entry already there untouched;
// insert_or_assign and operator[] reach it; erase takes a key or an iterator.
//
// Unlike std::map:
// - inserting or erasing moves the entries after the place it happens, so it
//   invalidates iterators, pointers and references into the dict;
// - appending a key greater than every key present (what a decoder of
//   canonical input does) costs O(1) amortised, any other insert or erase O(n);
// - keys are reachable through non-const iterators but must not be changed.
//
// A template only so that it can hold the Value that in turn holds it: its
// members are compiled where they are used, after Value is complete.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace vvv {

template <class V>
class BasicDict {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
  using storage_type = std::vector<value_type>;
  using size_type = std::size_t;
  using iterator = typename storage_type::iterator;
  using const_iterator = typename storage_type::const_iterator;
  using reverse_iterator = typename storage_type::reverse_iterator;
  using const_reverse_iterator = typename storage_type::const_reverse_iterator;

  BasicDict() = default;
  // Of entries with equal keys the first is kept, as std::map does.
  BasicDict(std::initializer_list<value_type> entries)
      : BasicDict(entries.begin(), entries.end()) {}
  // From std::map-style pairs (std::pair<const std::string, V>) and the like.
  template <class P>
    requires std::constructible_from<value_type, const P&>
  BasicDict(std::initializer_list<P> entries) : BasicDict(entries.begin(), entries.end()) {}
  template <std::input_iterator It>
  BasicDict(It first, It last) {
    for (; first != last; ++first) emplace(*first);
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const_iterator cbegin() const { return entries_.cbegin(); }
  const_iterator cend() const { return entries_.cend(); }
  reverse_iterator rbegin() { return entries_.rbegin(); }
  reverse_iterator rend() { return entries_.rend(); }
  const_reverse_iterator rbegin() const { return entries_.rbegin(); }
  const_reverse_iterator rend() const { return entries_.rend(); }

  bool empty() const { return entries_.empty(); }
  size_type size() const { return entries_.size(); }
  void clear() { entries_.clear(); }
  // Room for n entries, so that n appends allocate once.
  void reserve(size_type n) { entries_.reserve(n); }

  // The first entry whose key is not less than `key`.
  iterator lower_bound(std::string_view key) {
    return begin() + static_cast<std::ptrdiff_t>(std::as_const(*this).lower_bound(key) - cbegin());
  }
  const_iterator lower_bound(std::string_view key) const {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, std::string_view k) {
                              return key_follows(k, e.first);  // e.first < k
                            });
  }

  iterator find(std::string_view key) {
    iterator it = lower_bound(key);
    return it != end() && it->first == key ? it : end();
  }
  const_iterator find(std::string_view key) const {
    const_iterator it = lower_bound(key);
    return it != end() && it->first == key ? it : end();
  }
  size_type count(std::string_view key) const { return find(key) == end() ? 0 : 1; }
  bool contains(std::string_view key) const { return find(key) != end(); }

  // Inserts an entry built from `args` unless `key` is present; the bool says
  // whether it did. `args` are not touched when the key is present.
  template <class K, class... Args>
    requires std::convertible_to<K, std::string_view>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    const auto [at, present] = locate(key);
    if (present) return {at, false};
    return {place(at, std::forward<K>(key), std::forward<Args>(args)...), true};
  }
  // The same; the hint is ignored (the end is always tried first).
  template <class K, class... Args>
    requires std::convertible_to<K, std::string_view>
  iterator try_emplace(const_iterator /*hint*/, K&& key, Args&&... args) {
    return try_emplace(std::forward<K>(key), std::forward<Args>(args)...).first;
  }

  // Builds an entry from `args` and inserts it unless its key is present.
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    value_type entry(std::forward<Args>(args)...);
    const auto [at, present] = locate(entry.first);
    if (present) return {at, false};
    return {entries_.insert(at, std::move(entry)), true};
  }

  // Inserts the entry, or assigns `value` to the one present; the bool says
  // whether it inserted.
  template <class K, class M>
    requires std::convertible_to<K, std::string_view>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
    const auto [at, present] = locate(key);
    if (present) {
      at->second = std::forward<M>(value);
      return {at, false};
    }
    return {place(at, std::forward<K>(key), std::forward<M>(value)), true};
  }

  // The value under `key`, inserted as V() when absent.
  template <class K>
    requires std::convertible_to<K, std::string_view>
  V& operator[](K&& key) {
    return try_emplace(std::forward<K>(key)).first->second;
  }

  // Removes the entry with `key`; returns how many went (0 or 1).
  size_type erase(std::string_view key) {
    const iterator it = find(key);
    if (it == end()) return 0;
    entries_.erase(it);
    return 1;
  }
  iterator erase(const_iterator pos) { return entries_.erase(pos); }
  iterator erase(iterator pos) { return entries_.erase(pos); }

  // Appends an entry at the end without a search, for a reader of untrusted
  // input whose keys may come in any order. The dict stays in order while
  // each key follows the last (key_follows); after any other key it is out of
  // order until restore_order(), and nothing but appending, size(), empty()
  // and the entries themselves may be used in between. Inserting each key in
  // its place instead would cost O(n^2) for keys in descending order.
  template <class K, class... Args>
    requires std::convertible_to<K, std::string_view>
  V& append(K&& key, Args&&... args) {
    return place(end(), std::forward<K>(key), std::forward<Args>(args)...)->second;
  }
  // Sorts the entries appended by append() in O(n log n); of
  // entries with equal keys the one appended last stays, as if each had been
  // put in with insert_or_assign.
  void restore_order() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    iterator out = begin();
    for (iterator it = begin(); it != end();) {
      iterator next = it + 1;
      while (next != end() && next->first == it->first) it = next++;
      if (out != it) *out = std::move(*it);
      ++out;
      it = next;
    }
    entries_.erase(out, end());
  }

  // Whether `key` sorts after `last` (unsigned bytes), deciding on the first
  // bytes without a library call when they differ, as a dict's keys mostly do.
  static bool key_follows(std::string_view key, std::string_view last) {
    if (!key.empty() && !last.empty() && key[0] != last[0]) {
      return static_cast<unsigned char>(key[0]) > static_cast<unsigned char>(last[0]);
    }
    return key > last;
  }

  // Not defaulted: clang would then need V complete where Value declares its member.
  friend bool operator==(const BasicDict& a, const BasicDict& b) {
    return a.entries_ == b.entries_;
  }

 private:
  // Where `key` is or belongs, and whether it is there. A key above the last
  // one goes at the end without a search.
  std::pair<iterator, bool> locate(std::string_view key) {
    if (entries_.empty() || key_follows(key, entries_.back().first)) return {end(), false};
    const iterator it = lower_bound(key);
    return {it, it->first == key};  // not end(): the last key is >= key
  }

  template <class K, class... Args>
  iterator place(iterator at, K&& key, Args&&... args) {
    if (at == end()) {
      entries_.emplace_back(std::piecewise_construct,
                            std::forward_as_tuple(std::forward<K>(key)),
                            std::forward_as_tuple(std::forward<Args>(args)...));
      return end() - 1;
    }
    return entries_.emplace(at, std::piecewise_construct,
                            std::forward_as_tuple(std::forward<K>(key)),
                            std::forward_as_tuple(std::forward<Args>(args)...));
  }

  storage_type entries_;
};

}  // namespace vvv
