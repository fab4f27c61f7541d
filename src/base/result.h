// Result<T, E>: a value of T or a failure of E, returned instead of thrown.
//
// The project's stand-in for std::expected (not available to every compiler
// this code builds with). Contract: exactly one of value()/error() is
// meaningful, chosen by ok(); calling the other one is a programming error
// and aborts. E defaults to ErrorReport. Result<void, E> carries no value.
//
//   Result<int> parse(std::string_view);
//   auto r = parse(text);
//   if (!r) return r.error();          // pass the failure up unchanged
//   use(*r);
#pragma once

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error_report.h"

namespace vvv {

// Wraps a failure so that it converts into any Result<T, E>.
template <class E>
struct Failure {
  E error;
};
template <class E>
Failure(E) -> Failure<E>;

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E = ErrorReport>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <class U = T>
    requires std::is_constructible_v<T, U&&>
  Result(U&& value) : data_(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT
  Result(const E& error) : data_(std::in_place_index<1>, error) {}              // NOLINT
  Result(E&& error) : data_(std::in_place_index<1>, std::move(error)) {}        // NOLINT
  template <class F>
    requires std::is_constructible_v<E, F&&>
  Result(Failure<F> failure)  // NOLINT
      : data_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked<0>(); }
  const T& value() const& { return checked<0>(); }
  T&& value() && { return std::move(checked<0>()); }
  E& error() & { return checked<1>(); }
  const E& error() const& { return checked<1>(); }
  E&& error() && { return std::move(checked<1>()); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(value()); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  template <std::size_t I>
  auto& checked() const& {
    if (data_.index() != I) std::abort();
    return std::get<I>(const_cast<std::variant<T, E>&>(data_));  // NOLINT
  }
  template <std::size_t I>
  auto& checked() & {
    if (data_.index() != I) std::abort();
    return std::get<I>(data_);
  }
  std::variant<T, E> data_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  Result(const E& error) : error_(error) {}             // NOLINT
  Result(E&& error) : error_(std::move(error)) {}       // NOLINT
  template <class F>
    requires std::is_constructible_v<E, F&&>
  Result(Failure<F> failure) : error_(std::move(failure.error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  E& error() & { return checked(); }
  const E& error() const& { return const_cast<Result*>(this)->checked(); }  // NOLINT
  E&& error() && { return std::move(checked()); }

 private:
  E& checked() {
    if (!error_) std::abort();
    return *error_;
  }
  std::optional<E> error_;
};

// The outcome of an operation that yields nothing but may fail.
using Status = Result<void, ErrorReport>;

}  // namespace vvv
