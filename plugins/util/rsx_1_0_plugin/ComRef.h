// One counted reference on a COM-style object (AddRef/Release), released
// when the holder goes.
#pragma once

#include <utility>

namespace rsx_1_0 {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already holds.
  static ComRef Adopt(T* object) { return ComRef(object); }
  // Adds a reference of its own.
  static ComRef Share(T* object) {
    if (object) object->AddRef();
    return ComRef(object);
  }

  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~ComRef() { Reset(); }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Hands the reference to the caller.
  T* Detach() { return std::exchange(object_, nullptr); }
  void Reset() {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }

 private:
  explicit ComRef(T* object) : object_(object) {}

  T* object_ = nullptr;
};

}  // namespace rsx_1_0
