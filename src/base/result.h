// The one way a function outside a print says that it failed, and why (DEVELOPERS.md, "Errors"):
// it returns a TResult<T> (its value, or a TError) or a TStatus (done, or a TError). A print
// raises instead: there one failure ends the job, and its message is the text the user sees.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vantrelo {

// Why something failed: the text a message shows, and the system's error code behind it where the
// system gave one (0 otherwise), for a caller that must tell causes apart.
struct TError {
  std::string text;
  unsigned long code = 0;
};

template <class T>
class [[nodiscard]] TResult {
 public:
  TResult(T value) : state_(std::move(value)) {}
  TResult(TError error) : state_(std::move(error)) {}

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }
  // Only when Ok.
  T& Value() { return std::get<0>(state_); }
  const T& Value() const { return std::get<0>(state_); }
  // Only when not Ok.
  const TError& Error() const { return std::get<1>(state_); }

 private:
  std::variant<T, TError> state_;
};

template <>
class [[nodiscard]] TResult<void> {
 public:
  TResult() = default;
  TResult(TError error) : error_(std::move(error)) {}

  bool Ok() const { return !error_; }
  explicit operator bool() const { return Ok(); }
  // Only when not Ok.
  const TError& Error() const { return *error_; }

 private:
  std::optional<TError> error_;
};

using TStatus = TResult<void>;

}  // namespace vantrelo
