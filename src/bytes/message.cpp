/*
 * Copies bytes in and out at the front of a stack of chunks, each filled from its end towards its
 * start. Each chunk on chunks_ holds at least one byte: push_slow() adds one only when it has
 * bytes to put there, and readers retire a chunk as soon as it is empty. retire_top() leaves size_
 * alone, so its callers must adjust it.
 */
#include "bytes/message.h"

#include <cassert>
#include <cstring>

namespace vvv {

Message::Chunk Message::take_free_chunk() {
  if (!spare_.empty()) {
    Chunk chunk = std::move(spare_.back());
    spare_.pop_back();
    assert(chunk.start == chunk.end && "spare chunk holds content");
    return chunk;
  }
  Chunk chunk;
  chunk.storage = std::make_unique_for_overwrite<char[]>(kChunkSize);
  chunk.capacity = kChunkSize;
  chunk.start = kChunkSize;
  chunk.end = kChunkSize;
  return chunk;
}

// Copies the tail of the input first, because room is filled backwards. Pushing 5000 bytes into an
// empty Message puts the last 4096 in one chunk and the first 904 in a new top chunk, from offset
// 3192.
std::size_t Message::push_slow(std::string_view bytes) {
  std::size_t remaining = bytes.size();
  while (remaining > 0) {
    if (chunks_.empty() || chunks_.back().start == 0) chunks_.push_back(take_free_chunk());
    Chunk& top = chunks_.back();
    // The free room of a chunk is everything in front of its content.
    const std::size_t room = top.start;
    const std::size_t n = remaining < room ? remaining : room;
    std::memcpy(top.storage.get() + room - n, bytes.data() + remaining - n, n);
    top.start = room - n;
    remaining -= n;
  }
  size_ += bytes.size();
  return bytes.size();
}

void Message::retire_top() {
  Chunk& top = chunks_.back();
  // Makes the whole chunk free room again, as take_free_chunk() expects.
  top.start = top.end;
  spare_.push_back(std::move(top));
  chunks_.pop_back();
}

std::size_t Message::pop(char* dest, std::size_t n) {
  std::size_t copied = 0;
  while (copied < n && !chunks_.empty()) {
    Chunk& top = chunks_.back();
    const std::size_t len = top.len();
    assert(len > 0 && "a chunk in use holds content");
    const std::size_t want = n - copied;
    // Equality belongs here too, or an empty chunk would stay on the stack.
    if (want >= len) {
      std::memcpy(dest + copied, top.storage.get() + top.start, len);
      copied += len;
      retire_top();
    } else {
      std::memcpy(dest + copied, top.storage.get() + top.start, want);
      top.start += want;
      copied += want;
    }
  }
  size_ -= copied;
  return copied;
}

bool Message::pop_byte_slow(char& out) {
  if (chunks_.empty()) return false;
  Chunk& top = chunks_.back();
  out = top.storage[top.start++];
  --size_;
  if (top.start == top.end) retire_top();
  return true;
}

bool Message::read_exact(char* dest, std::size_t n) {
  if (n > size_) return false;
  pop(dest, n);
  return true;
}

void Message::clear() {
  while (!chunks_.empty()) retire_top();
  size_ = 0;
}

std::string Message::to_bytes() const {
  std::string out(size_, '\0');
  char* at = out.data();
  // Runs from the top down, since the last chunk holds the first bytes.
  for (auto it = chunks_.rbegin(); it != chunks_.rend(); ++it) {
    std::memcpy(at, it->storage.get() + it->start, it->len());
    at += it->len();
  }
  return out;
}

}  // namespace vvv
