/*
 * Checks that Message acts as a byte stack: a push puts its bytes in front of the content and
 * reads take from the front. The expected counts rest on 4096-byte chunks filled from the back, so
 * a push of 5000 bytes leaves 904 in the top chunk above a full one. A chunk that empties is
 * expected to become a spare, which later pushes use up. The last test runs random calls against a
 * std::string that mirrors the content.
 */
#include "bytes/message.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vvv {
namespace {

// The buffer starts at n bytes and is cut to the count pop() returns, so asking for 10 with one
// byte left gives a one-byte string.
std::string pop_all(Message& m, std::size_t n) {
  std::string out(n, '\0');
  out.resize(m.pop(out.data(), n));
  return out;
}

TEST(Bytes, PushPrependsAndToBytesLeavesContent) {
  Message m;
  EXPECT_EQ(m.push("cd"), 2u);
  EXPECT_EQ(m.push("ab"), 2u);
  EXPECT_EQ(m.to_bytes(), "abcd");
  EXPECT_EQ(m.size(), 4u);
  EXPECT_EQ(m.to_bytes(), "abcd");
}

TEST(Bytes, EmptyPushChangesNothing) {
  Message m;
  EXPECT_EQ(m.push(""), 0u);
  EXPECT_EQ(m.chunk_count(), 0u);
  EXPECT_TRUE(m.empty());
}

TEST(Bytes, LargePushFillsTopChunkOnlyPartly) {
  std::string data(5000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  Message m;
  m.push(data);
  EXPECT_EQ(m.chunk_count(), 2u);
  EXPECT_EQ(m.size(), 5000u);
  // The top chunk holds the first 904 bytes: popping them empties it.
  EXPECT_EQ(pop_all(m, 904), data.substr(0, 904));
  EXPECT_EQ(m.chunk_count(), 1u);
  EXPECT_EQ(m.spare_count(), 1u);
  EXPECT_EQ(m.to_bytes(), data.substr(904));
}

// Reading run by run through front() and drop_front() sees the bytes in order
// and retires each chunk as it empties, as pop() does.
TEST(Bytes, FrontRunsCoverTheContentInOrder) {
  std::string data(9000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
  Message m;
  EXPECT_TRUE(m.front().empty());
  m.drop_front(0);
  m.push(data);
  std::string seen;
  std::vector<std::size_t> runs;
  while (!m.empty()) {
    const std::string_view run = m.front();
    ASSERT_FALSE(run.empty());
    runs.push_back(run.size());
    // Part of the run first, then the rest.
    const std::size_t part = run.size() / 3;
    seen.append(run.substr(0, part));
    // run is still read after this call, so dropping part of a chunk must leave its other bytes in
    // place. For the first run of 808, part is 269 and 539 bytes stay at the front.
    m.drop_front(part);
    EXPECT_EQ(m.front(), run.substr(part));
    seen.append(m.front());
    m.drop_front(m.front().size());
    EXPECT_EQ(m.size(), data.size() - seen.size());
  }
  EXPECT_EQ(seen, data);
  // 9000 is 808 + 2 * 4096, and the partly filled chunk is read first.
  EXPECT_EQ(runs, (std::vector<std::size_t>{808, 4096, 4096}));
  EXPECT_EQ(m.chunk_count(), 0u);
  EXPECT_EQ(m.spare_count(), 3u);
}

TEST(Bytes, PopCopiesAtMostTheContent) {
  Message m;
  m.push("abcd");
  EXPECT_EQ(pop_all(m, 3), "abc");
  EXPECT_EQ(pop_all(m, 10), "d");
  EXPECT_EQ(pop_all(m, 10), "");
  char c = 'x';
  EXPECT_FALSE(m.pop_byte(c));
}

TEST(Bytes, ReadExactTakesAllOrNothing) {
  Message m;
  m.push("abc");
  char buf[4] = {};
  EXPECT_FALSE(m.read_exact(buf, 4));
  EXPECT_EQ(m.to_bytes(), "abc");
  ASSERT_TRUE(m.read_exact(buf, 2));
  EXPECT_EQ(std::string(buf, 2), "ab");
  char c = 0;
  ASSERT_TRUE(m.pop_byte(c));
  EXPECT_EQ(c, 'c');
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(m.pop_byte(c));
  EXPECT_EQ(m.chunk_count(), 0u);
  m.push("de");
  ASSERT_TRUE(m.read_exact(buf, 2));  // exactly what is left
  EXPECT_EQ(std::string(buf, 2), "de");
  EXPECT_TRUE(m.empty());
}

TEST(Bytes, ClearKeepsChunksForReuse) {
  Message m;
  m.push(std::string(5000, 'a'));
  m.clear();
  EXPECT_EQ(m.size(), 0u);
  EXPECT_EQ(m.chunk_count(), 0u);
  EXPECT_EQ(m.spare_count(), 2u);
  m.push(std::string(4096, 'b'));
  EXPECT_EQ(m.chunk_count(), 1u);
  EXPECT_EQ(m.spare_count(), 1u);
  // The chunk in use is exactly full, so these bytes need another one and take the last spare.
  m.push(std::string(4096, 'c'));
  EXPECT_EQ(m.chunk_count(), 2u);
  EXPECT_EQ(m.spare_count(), 0u);
  EXPECT_EQ(m.to_bytes(), std::string(4096, 'c') + std::string(4096, 'b'));
}

TEST(Bytes, MoveTakesTheContentAndLeavesAnEmptyMessage) {
  Message a;
  a.push("hello");
  Message b = std::move(a);
  Message c;
  c.push("old");
  c = std::move(b);
  EXPECT_EQ(c.to_bytes(), "hello");
  for (Message* moved : {&a, &b}) {  // NOLINT(bugprone-use-after-move): on purpose
    EXPECT_TRUE(moved->empty());
    EXPECT_EQ(moved->size(), 0u);
    moved->push("x");  // usable again
    EXPECT_EQ(moved->to_bytes(), "x");
  }
}

// Random pushes and reads against a plain string, across chunk boundaries.
TEST(Bytes, MatchesStringModel) {
  // The fixed seed gives the same generator sequence on each run, so a failing step can be
  // reproduced.
  std::mt19937 rng(1234);
  Message m;
  std::string model;
  for (int step = 0; step < 2000; ++step) {
    // With up to 6000 bytes, one push can need more than a whole chunk and one pop can cross a
    // boundary.
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 6000)(rng);
    switch (rng() % 4) {
      case 0:
      case 1: {
        std::string bytes(n, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        m.push(bytes);
        model.insert(0, bytes);
        break;
      }
      case 2: {
        const std::string got = pop_all(m, n);
        // substr() stops at the end of the model, just as pop() stops at the end of the content.
        ASSERT_EQ(got, model.substr(0, n));
        model.erase(0, got.size());
        break;
      }
      default: {
        char c;
        // The pop runs before the model changes, so both sides describe the same state; c is read
        // only after a success.
        ASSERT_EQ(m.pop_byte(c), !model.empty());
        if (!model.empty()) {
          ASSERT_EQ(c, model[0]);
          model.erase(0, 1);
        }
        if (rng() % 50 == 0) {
          m.clear();
          model.clear();
        }
      }
    }
    ASSERT_EQ(m.size(), model.size());
  }
  EXPECT_EQ(m.to_bytes(), model);
}

}  // namespace
}  // namespace vvv
