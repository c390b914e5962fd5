// The one owner of a handle: closes it exactly once, when it is replaced or goes out of scope,
// on every path. A handle kind is described by its traits:
//
//   struct TFileCloser {
//     using Type = HANDLE;
//     static Type Invalid() { return INVALID_HANDLE_VALUE; }
//     bool Close(Type h) const { return CloseHandle(h) != FALSE; }
//   };
//
// Traits may carry state (the spooler that closes a printer, the window that owns a device
// context); they are copied into the owner with the handle.
#pragma once

#include <utility>

namespace vantrelo {

template <class Traits>
class TUniqueHandle {
 public:
  using Type = typename Traits::Type;

  TUniqueHandle() = default;
  explicit TUniqueHandle(Type handle, Traits traits = Traits()) : handle_(handle), traits_(std::move(traits)) {}
  ~TUniqueHandle() { Reset(); }

  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  TUniqueHandle(TUniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, Traits::Invalid())), traits_(std::move(other.traits_)) {}
  TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, Traits::Invalid());
      traits_ = std::move(other.traits_);
    }
    return *this;
  }

  Type Get() const { return handle_; }
  bool Valid() const { return handle_ != Traits::Invalid(); }
  explicit operator bool() const { return Valid(); }

  // Closes the handle held (if any) and holds `handle` instead. False when closing failed; the
  // old handle is given up all the same.
  bool Reset(Type handle = Traits::Invalid()) {
    bool closed = true;
    if (Valid()) closed = traits_.Close(handle_);
    handle_ = handle;
    return closed;
  }

  // Gives the handle up without closing it.
  Type Release() { return std::exchange(handle_, Traits::Invalid()); }

 private:
  Type handle_ = Traits::Invalid();
  Traits traits_;
};

}  // namespace vantrelo
