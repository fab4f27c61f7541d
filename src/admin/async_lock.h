// AsyncLock: a mutual-exclusion lock for coroutines.
//
// Waiting for the lock suspends the coroutine instead of blocking the thread.
// The lock is a one-slot channel: acquiring puts a token into the slot (and
// waits while it is full), releasing takes the token out, which lets the
// next waiter in. The Guard releases on destruction, so a coroutine that is
// abandoned (cancelled and unwound, or destroyed) while holding the lock
// releases it. A waiter whose wait is cancelled gets an error and no Guard.
//
// The lock and everyone using it must run on one thread or strand (the
// channel itself is not synchronised); it orders coroutines, not threads.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/error_code.hpp>
#include <asio/experimental/channel.hpp>
#include <utility>

namespace vvv {

class AsyncLock {
 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        lock_ = std::exchange(other.lock_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    bool owns_lock() const { return lock_ != nullptr; }
    void release() {
      if (lock_ != nullptr) std::exchange(lock_, nullptr)->unlock();
    }

   private:
    friend class AsyncLock;
    explicit Guard(AsyncLock* lock) : lock_(lock) {}
    AsyncLock* lock_ = nullptr;
  };

  explicit AsyncLock(const asio::any_io_executor& executor) : slot_(executor, 1) {}
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;

  // Waits for the lock; completes with void(error_code), the error set
  // only when the wait was cancelled (then the lock is not taken). After a
  // successful wait, adopt() returns the Guard of the lock now held.
  template <class CompletionToken>
  auto async_acquire(CompletionToken&& token) {
    return slot_.async_send(asio::error_code{}, true, std::forward<CompletionToken>(token));
  }
  Guard adopt() { return Guard(this); }
  // Takes the lock when it is free (no waiting, no suspension); the Guard is
  // empty when it is held. Waiters keep their order: a release hands the lock
  // straight to the first waiter.
  Guard try_lock() { return slot_.try_send(asio::error_code{}, true) ? Guard(this) : Guard(); }

 private:
  void unlock() {
    slot_.try_receive([](asio::error_code, bool) {});
  }

  // The payload is unused; a lone error_code signature is ambiguous here.
  asio::experimental::channel<void(asio::error_code, bool)> slot_;
};

}  // namespace vvv
