// An operating-system resource (a descriptor, a handle) that closes itself.
// `Traits` says what the resource is:
//   using Type = ...;                  the value type
//   static Type none();                the value of no resource
//   static bool valid(Type value);     whether `value` is an open resource
//   static void close(Type value);
#pragma once

#include <utility>

namespace suite {

template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() = default;
  explicit UniqueResource(Type value) : value_(value) {}
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept
      : value_(std::exchange(other.value_, Traits::none())) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, Traits::none());
    }
    return *this;
  }
  ~UniqueResource() { reset(); }

  Type get() const { return value_; }
  bool valid() const { return Traits::valid(value_); }
  Type release() { return std::exchange(value_, Traits::none()); }
  void reset() {
    if (valid()) Traits::close(value_);
    value_ = Traits::none();
  }

 private:
  Type value_ = Traits::none();
};

}  // namespace suite
