// Message: the byte buffer in which requests are built and answers read.
//
// It grows at its front and is consumed from its front. Writers prepend with
// push(), so an encoder emits the last byte of a value first; readers take
// bytes from the front with pop(). Storage is a stack of 4096-byte chunks;
// emptied chunks are kept on a spare stack and reused most-recent-first, so
// refilling a cleared Message with no more bytes than it held allocates
// nothing. A Message is moved, never shared, and is not thread-safe.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vvv {

class Message {
 public:
  static constexpr std::size_t kChunkSize = 4096;

  Message() = default;
  // A moved-from Message is empty (and may keep no spare chunks).
  Message(Message&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        spare_(std::move(other.spare_)),
        size_(std::exchange(other.size_, 0)) {
    other.chunks_.clear();
    other.spare_.clear();
  }
  Message& operator=(Message&& other) noexcept {
    if (this != &other) {
      chunks_ = std::move(other.chunks_);
      spare_ = std::move(other.spare_);
      size_ = std::exchange(other.size_, 0);
      other.chunks_.clear();
      other.spare_.clear();
    }
    return *this;
  }
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  // Prepends all of `bytes` (they come before the existing content, in their
  // own order). Returns bytes.size().
  std::size_t push(std::string_view bytes) {
    // Fast path: the bytes fit in front of the top chunk's content.
    if (!chunks_.empty() && chunks_.back().start >= bytes.size()) {
      Chunk& top = chunks_.back();
      top.start -= bytes.size();
      if (!bytes.empty()) std::memcpy(top.storage.get() + top.start, bytes.data(), bytes.size());
      size_ += bytes.size();
      return bytes.size();
    }
    return push_slow(bytes);
  }
  // Copies up to `n` bytes from the front into `dest` and removes them.
  // Returns the number copied (< n only when the content was shorter).
  std::size_t pop(char* dest, std::size_t n);
  // Removes one byte from the front into `out`; false when empty.
  bool pop_byte(char& out) {
    // Fast path: the top chunk keeps at least one byte after this one.
    if (!chunks_.empty()) {
      Chunk& top = chunks_.back();
      if (top.end - top.start > 1) {
        out = top.storage[top.start++];
        --size_;
        return true;
      }
    }
    return pop_byte_slow(out);
  }
  // The first contiguous run of content bytes, empty when there is none. It
  // stays valid until the Message is next changed.
  std::string_view front() const {
    if (chunks_.empty()) return {};
    const Chunk& top = chunks_.back();
    return {top.storage.get() + top.start, top.len()};
  }
  // Removes the first n bytes, n <= front().size(), as pop() would. The bytes
  // removed stay where they are, and views of them valid, until the next push().
  void drop_front(std::size_t n) {
    if (n == 0) return;
    Chunk& top = chunks_.back();
    top.start += n;
    size_ -= n;
    if (top.start == top.end) retire_top();
  }
  // Exact-count read: removes exactly n bytes into `dest`, or returns false
  // and removes nothing when fewer than n are left (end of data).
  bool read_exact(char* dest, std::size_t n);
  // Number of content bytes.
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Removes all content; the emptied chunks go to the spare stack.
  void clear();
  // A copy of the whole content, in order; the Message is unchanged.
  std::string to_bytes() const;

  // Introspection for tests and benchmarks.
  std::size_t chunk_count() const { return chunks_.size(); }
  std::size_t spare_count() const { return spare_.size(); }

 private:
  struct Chunk {
    std::unique_ptr<char[]> storage;
    std::size_t capacity = 0;
    std::size_t start = 0;  // first content byte; bytes before it are free room
    std::size_t end = 0;    // one past the last content byte; never changes
    std::size_t len() const { return end - start; }
  };

  // A chunk from the spare stack (most recent first) or a new one, all free room.
  Chunk take_free_chunk();
  // Moves the top chunk, emptied, to the top of the spare stack.
  void retire_top();
  std::size_t push_slow(std::string_view bytes);
  bool pop_byte_slow(char& out);

  // chunks_.back() is the top of the stack: it holds the first bytes.
  std::vector<Chunk> chunks_;
  std::vector<Chunk> spare_;
  std::size_t size_ = 0;
};

}  // namespace vvv
